#pragma once
// The signature of a native function, made from its type, for the
// internal-call table: the body registered under a name and the call that
// resolves it each state one, and the resolver compares them.
//
// Each function type has one constant, built at compile time: a text for
// people, from the compiler's names of the types
// ("void(System::Object*, Vector3f*)"), and the key the resolver compares.
// The key tells apart what changes how a call passes its values, or what a
// body takes an object for:
// - numbers, bool and characters by their type (an enum by its underlying one);
// - script objects by the runtime's class they are of: System::Object,
//   String, Array, Type or Exception (a class of script code, such as a
//   typed Durnex::Array or OrvelEngine::Collider, by the one it derives from);
// - any other type by its name, so only the same type matches it; but as
//   the script side and the engine each have a type of their own for one
//   script value type (OrvelEngine::Vector3 and Vector3f), a value type of
//   the script side names the engine's type it is laid out like
//   (`typedef Vector3f NativeValueType;`) and keys as that type; where
//   declaring the engine's type would hide a script type of the same name
//   from code that uses the script namespace, it gives the engine type's
//   name instead (`static constexpr char kNativeValueTypeName[] = "Ray";`,
//   as the compiler writes it). Two value types of equal size and alignment
//   (a rotation and a colour) stay apart.
// A pointer to const data keys as a pointer to the data: the script side
// passes the address of its own local either way, so a setter's body may
// promise not to write it without its wrapper saying so.
// A class is keyed by what its definition says, so a signature that names a
// class of script code or a value type belongs where the class is defined,
// as it is wherever a call passes one.
#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>

namespace System
{
class Object;
class String;
class Array;
class Type;
class Exception;
} // namespace System

namespace Durnex
{
template<class T>
class Array;

struct NativeSignature
{
    const char* text; // for messages
    const char* key;  // equal keys: the same call
};

namespace SignatureDetail
{
template<class T>
constexpr const char* Probe()
{
    return __PRETTY_FUNCTION__;
}

// The compiler's name of T, cut out of Probe's own name:
// "... Probe() [with T = int]" (GCC) or "... Probe() [T = int]" (Clang).
template<class T>
constexpr std::string_view TypeName()
{
    constexpr std::string_view whole(Probe<T>());
    constexpr std::size_t start = whole.find("T = ") + 4;
    constexpr std::size_t end = whole.rfind(']');
    return whole.substr(start, end - start);
}

// Counts on a first pass, writes on the second.
struct Sink
{
    char* out = nullptr;
    std::size_t length = 0;

    constexpr void Append(std::string_view part)
    {
        for (char c : part)
        {
            if (out != nullptr)
                out[length] = c;
            ++length;
        }
    }
};

template<class T>
struct Stripped
{
    typedef T Type;
};
template<class T>
struct Stripped<const T*>
{
    typedef typename Stripped<T*>::Type Type;
};
template<class T>
struct Stripped<T*>
{
    typedef typename Stripped<T>::Type* Type;
};
template<class T>
struct Stripped<Durnex::Array<T>*>
{
    typedef System::Array* Type;
};

template<class T>
constexpr bool kScriptObjectClass = std::is_same_v<T, System::Object> || std::is_same_v<T, System::String> ||
                                    std::is_same_v<T, System::Array> || std::is_same_v<T, System::Type> ||
                                    std::is_same_v<T, System::Exception>;

// A class of script code derives from one of the runtime's (only a complete
// class can); it is passed as the object it is.
template<class T>
constexpr std::string_view ScriptObjectKey()
{
    if constexpr (kScriptObjectClass<T>)
        return TypeName<T>();
    else if constexpr (std::is_base_of_v<System::String, T>)
        return TypeName<System::String>();
    else if constexpr (std::is_base_of_v<System::Array, T>)
        return TypeName<System::Array>();
    else if constexpr (std::is_base_of_v<System::Type, T>)
        return TypeName<System::Type>();
    else if constexpr (std::is_base_of_v<System::Exception, T>)
        return TypeName<System::Exception>();
    else if constexpr (std::is_base_of_v<System::Object, T>)
        return TypeName<System::Object>();
    else
        return {};
}

template<class T>
constexpr bool kComplete = requires { sizeof(T); };

template<class T>
constexpr bool kStandsForNativeType = requires { typename T::NativeValueType; };
template<class T>
constexpr bool kNamesNativeType = requires { T::kNativeValueTypeName; };

// A script value type and the engine's type it names are one in memory.
template<class Script, class Native>
constexpr bool SameLayout()
{
    if constexpr (kComplete<Native>)
        return sizeof(Script) == sizeof(Native) && alignof(Script) == alignof(Native);
    else
        return true;
}

template<class T>
constexpr void AppendKey(Sink& sink)
{
    if constexpr (std::is_pointer_v<T>)
    {
        AppendKey<std::remove_pointer_t<T>>(sink);
        sink.Append("*");
    }
    else if constexpr (std::is_enum_v<T>)
        AppendKey<std::underlying_type_t<T>>(sink);
    else if constexpr (kScriptObjectClass<T>)
        sink.Append(TypeName<T>());
    else if constexpr (std::is_class_v<T> && kComplete<T>)
    {
        if constexpr (!ScriptObjectKey<T>().empty())
            sink.Append(ScriptObjectKey<T>());
        else if constexpr (kStandsForNativeType<T>)
        {
            static_assert(SameLayout<T, typename T::NativeValueType>(),
                          "a script value type is laid out like the engine's type it names");
            AppendKey<typename T::NativeValueType>(sink);
        }
        else if constexpr (kNamesNativeType<T>)
            sink.Append(std::string_view(T::kNativeValueTypeName));
        else
            sink.Append(TypeName<T>());
    }
    else
        sink.Append(TypeName<T>());
}

// The type as written, the same from either compiler: Clang's names put a
// space before each '*' and '&' ("System::Object *"), GCC's do not.
template<class T>
constexpr void AppendText(Sink& sink)
{
    constexpr std::string_view name = TypeName<T>();
    for (std::size_t i = 0; i < name.size(); ++i)
        if (!(name[i] == ' ' && i + 1 < name.size() && (name[i + 1] == '*' || name[i + 1] == '&')))
            sink.Append(name.substr(i, 1));
}

template<class Function>
struct Of;

template<class R, class... Args>
struct Of<R(Args...)>
{
    template<bool Key>
    static constexpr void Write(Sink& sink)
    {
        auto one = [&sink]<class T>() {
            if constexpr (Key)
                AppendKey<typename Stripped<T>::Type>(sink);
            else
                AppendText<T>(sink);
        };
        one.template operator()<R>();
        sink.Append("(");
        std::size_t index = 0;
        ((sink.Append(index++ > 0 ? ", " : ""), one.template operator()<Args>()), ...);
        sink.Append(")");
    }

    template<bool Key>
    static constexpr std::size_t Length()
    {
        Sink sink;
        Write<Key>(sink);
        return sink.length;
    }

    template<bool Key>
    static constexpr std::array<char, Length<Key>() + 1> Build()
    {
        std::array<char, Length<Key>() + 1> text{};
        Sink sink{text.data()};
        Write<Key>(sink);
        text[sink.length] = '\0';
        return text;
    }

    static constexpr std::array<char, Length<false>() + 1> kText = Build<false>();
    static constexpr std::array<char, Length<true>() + 1> kKey = Build<true>();
    static constexpr NativeSignature kValue{kText.data(), kKey.data()};
};
} // namespace SignatureDetail

// The signature of a function type R(Args...).
template<class Signature>
constexpr const NativeSignature* NativeSignatureOf()
{
    return &SignatureDetail::Of<Signature>::kValue;
}

// Whether two signatures are of the same call; a missing one matches none.
bool SameNativeSignature(const NativeSignature* a, const NativeSignature* b);

// A native body with the signature it was written with: a function pointer
// of any type converts to one, so a registration states its type by what it
// passes.
struct InternalCallBody
{
    const void* function = nullptr;
    const NativeSignature* signature = nullptr;

    constexpr InternalCallBody() = default;
    template<class R, class... Args>
    InternalCallBody(R (*body)(Args...))
        : function(reinterpret_cast<const void*>(body)), signature(NativeSignatureOf<R(Args...)>())
    {
    }
};
} // namespace Durnex
