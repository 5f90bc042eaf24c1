/*
 * Builds views from a property file in a bundle. The loader finds the file, decodes it whole into
 * a dictionary and checks the object count, then makes each object from the keys that carry its
 * index. A failure at file level returns an empty list, while an object without a known class is
 * skipped and the rest still load. The caller owns the returned views.
 */
#include "Platform/UIKit/InterfaceFile.h"
#include <cstdio>
#include <sstream>
#include "Platform/Foundation/BundleInfo.h"
#include "Platform/Foundation/PropertyFile.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImageView.h"

namespace
{
// Objects beyond this are a damaged file, not an interface.
constexpr int64_t kMaxObjects = 4096;

// A value of the wrong kind is treated like a missing key. The pointer refers into the dictionary
// and is good only while that entry lives.
const PropertyValue* Find(const PropertyDictionary& entries, const std::string& key, PropertyValue::Kind kind)
{
    const auto found = entries.find(key);
    return found != entries.end() && found->second.kind == kind ? &found->second : nullptr;
}

// Reads exactly `count` floats from the text; false otherwise.
bool ReadFloats(const std::string& text, float* values, int count)
{
    // Text left after the last number also fails: "0 0 10 20 5" is refused for a count of 4,
    // though trailing spaces are fine. On failure the array may be partly filled, so callers must
    // not use it.
    std::istringstream stream(text);
    for (int i = 0; i < count; ++i)
        if (!(stream >> values[i]))
            return false;
    std::string rest;
    return !(stream >> rest);
}

// Reads the keys under "object.<index>.", so index 2 takes its class from "object.2.class".
// Returns null when the class is absent or unknown, which the loader takes as a skip.
std::unique_ptr<UIView> MakeObject(const std::string& bundleFolder, const std::string& name,
                                   const PropertyDictionary& entries, int64_t index)
{
    const std::string prefix = "object." + std::to_string(index) + ".";
    const PropertyValue* objectClass = Find(entries, prefix + "class", PropertyValue::kString);
    std::unique_ptr<UIView> view;
    if (objectClass != nullptr && objectClass->text == "UIView")
        view = std::make_unique<UIView>();
    else if (objectClass != nullptr && objectClass->text == "UIImageView")
    {
        // Stays null when the object names no image; the image view is made anyway.
        std::shared_ptr<UIImage> image;
        if (const PropertyValue* imageName = Find(entries, prefix + "image", PropertyValue::kString))
            image = UIImage::ImageWithContentsOfFile(BundlePathForResource(bundleFolder, imageName->text, "png"));
        view = std::make_unique<UIImageView>(image);
    }
    else
    {
        std::fprintf(stderr, "Interface file '%s': object %lld has no known class\n", name.c_str(),
                     static_cast<long long>(index));
        return nullptr;
    }
    // The numbers are read aside: an unreadable frame leaves the view's
    // default frame whole instead of the numbers read before the bad one.
    if (const PropertyValue* text = Find(entries, prefix + "frame", PropertyValue::kString))
    {
        float frame[4] = {0.0F, 0.0F, 0.0F, 0.0F};
        if (ReadFloats(text->text, frame, 4))
            view->SetFrame(frame[0], frame[1], frame[2], frame[3]);
        else
            std::fprintf(stderr, "Interface file '%s': object %lld has an unreadable frame\n", name.c_str(),
                         static_cast<long long>(index));
    }
    // Applied only once all four numbers are read, so these zeros never reach the view. An
    // unreadable color keeps the view's own and, unlike a bad frame, prints nothing.
    float color[4] = {0.0F, 0.0F, 0.0F, 0.0F};
    if (const PropertyValue* text = Find(entries, prefix + "backgroundColor", PropertyValue::kString))
        if (ReadFloats(text->text, color, 4))
            view->SetBackgroundColor({color[0], color[1], color[2], color[3]});
    if (const PropertyValue* mask = Find(entries, prefix + "autoresizingMask", PropertyValue::kInteger))
        view->SetAutoresizingMask(static_cast<int>(mask->integer));
    return view;
}
} // namespace

std::vector<std::unique_ptr<UIView>> LoadInterfaceFileFromBundle(const std::string& bundleFolder, const std::string& name)
{
    std::vector<std::unique_ptr<UIView>> objects;
    const std::string path = BundlePathForResource(bundleFolder, name, "nib");
    if (path.empty())
    {
        std::fprintf(stderr, "Could not load the interface file '%s' from the bundle\n", name.c_str());
        return objects;
    }
    std::string contents;
    std::string error;
    bool missing = false;
    PropertyDictionary entries;
    size_t badLines = 0;
    // Decoding runs only if the read succeeded. The error text is added to the message when there
    // is one.
    if (!ReadWholeFile(path, contents, missing, error) || !DecodePropertyDictionary(contents, entries, badLines))
    {
        std::fprintf(stderr, "Could not read the interface file '%s'%s%s\n", name.c_str(), error.empty() ? "" : ": ",
                     error.c_str());
        return objects;
    }
    const PropertyValue* count = Find(entries, "objects", PropertyValue::kInteger);
    // The bounds keep a damaged count from driving a huge loop: 4096 is accepted, 4097 refused.
    // Zero is valid and gives an empty list without a message.
    if (count == nullptr || count->integer < 0 || count->integer > kMaxObjects)
    {
        std::fprintf(stderr, "Interface file '%s' lists no objects\n", name.c_str());
        return objects;
    }
    // Skipped objects leave no gap, so list positions can differ from file indexes: if object 1 of
    // 0 to 2 is skipped, object 2 lands at position 1.
    for (int64_t i = 0; i < count->integer; ++i)
        if (std::unique_ptr<UIView> view = MakeObject(bundleFolder, name, entries, i))
            objects.push_back(std::move(view));
    return objects;
}

std::vector<std::unique_ptr<UIView>> LoadInterfaceFile(const std::string& name)
{
    return LoadInterfaceFileFromBundle(MainBundleFolder(), name);
}
