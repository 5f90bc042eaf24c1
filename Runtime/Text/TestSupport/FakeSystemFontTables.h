/*
 * Puts test data behind the callbacks through which the font search asks for folders, fallback
 * names and catalogue. The constructor takes the data over, builds null-terminated pointer lists
 * on it and registers three lambdas; the destructor registers a default set of tables. The lambdas
 * reach the data through one static pointer, so two of these objects must not live at once: the
 * first to die would clear the pointer for both.
 */
#pragma once
// Stand-in for the shell's system font tables until the platform registers
// its own: the font folders, fallback family names and catalogue given here
// are what the font search sees while the stand-in lives.
#include <string>
#include <vector>
#include "Runtime/Text/SystemFontTables.h"

class FakeSystemFontTables
{
public:
    FakeSystemFontTables(std::vector<std::string> folders, std::vector<std::string> fallbackNames,
                         SystemFontFaceMap catalogue = {})
        : m_Folders(std::move(folders)), m_FallbackNames(std::move(fallbackNames)), m_Catalogue(std::move(catalogue))
    {
        // The lists hold pointers into the member strings, so those vectors must stay unchanged
        // from here on.
        for (const std::string& folder : m_Folders)
            m_FolderTexts.push_back(folder.c_str());
        m_FolderTexts.push_back(nullptr);
        for (const std::string& name : m_FallbackNames)
            m_NameTexts.push_back(name.c_str());
        m_NameTexts.push_back(nullptr);
        s_Current = this;
        SystemFontTables tables;
        tables.directories = [] { return static_cast<const char* const*>(s_Current->m_FolderTexts.data()); };
        tables.fallbackNames = [] { return static_cast<const char* const*>(s_Current->m_NameTexts.data()); };
        tables.fillCatalogue = [](SystemFontFaceMap& catalogue) {
            // Counts calls, also those that find the catalogue filled and leave it alone.
            ++s_Current->m_CatalogueFills;
            if (catalogue.empty())
                catalogue = s_Current->m_Catalogue;
        };
        SetSystemFontTables(tables);
    }
    ~FakeSystemFontTables()
    {
        SetSystemFontTables(SystemFontTables());
        s_Current = nullptr;
    }
    FakeSystemFontTables(const FakeSystemFontTables&) = delete;
    FakeSystemFontTables& operator=(const FakeSystemFontTables&) = delete;

    int CatalogueFills() const { return m_CatalogueFills; }

private:
    std::vector<std::string> m_Folders;
    std::vector<std::string> m_FallbackNames;
    SystemFontFaceMap m_Catalogue;
    std::vector<const char*> m_FolderTexts;
    std::vector<const char*> m_NameTexts;
    int m_CatalogueFills = 0;
    static inline FakeSystemFontTables* s_Current = nullptr;
};
