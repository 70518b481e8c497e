/*
 * Converts names between the program's text and the system's path type: through UTF-16 on Windows,
 * byte for byte elsewhere.
 */
#include "common/pathname.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kit {

#ifdef _WIN32

std::filesystem::path native_path(std::string_view name) {
    // An empty name returns early, since MultiByteToWideChar fails on a length of 0.
    if (name.empty()) return {};
    const int size = static_cast<int>(name.size());
    // Without a buffer this call only measures; as the length is given, no terminating null is
    // counted.
    const int wide = MultiByteToWideChar(CP_UTF8, 0, name.data(), size, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, name.data(), size, text.data(), wide);
    return std::filesystem::path(std::move(text));
}

std::string name_of(const std::filesystem::path& path) {
    const std::wstring& text = path.native();
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    // Measured again, as the lengths differ: the single unit U+3042 needs three bytes.
    const int narrow = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string name(static_cast<std::size_t>(narrow), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, name.data(), narrow, nullptr, nullptr);
    return name;
}

#else

std::filesystem::path native_path(std::string_view name) { return std::filesystem::path(std::string(name)); }

std::string name_of(const std::filesystem::path& path) { return path.native(); }

#endif

}  // namespace kit
