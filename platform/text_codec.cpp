/*
 * Converts text between UTF-8, UTF-16 and the locale's character set, counts and cuts UTF-8 by
 * code point, and folds a set of letters to capitals. All UTF-8 decoding goes through NextUtf8 and
 * all encoding through AppendUtf8, so malformed input and lone surrogates turn into U+FFFD in one
 * place. Utf8ToLocale converts one character at a time so that its byte limit never splits a
 * character.
 */
#include "platform/text_codec.h"

#include <cerrno>
#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 character at text[i]; advances i past it.
char32_t NextUtf8(const std::string& text, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i++);
    if (lead < 0x80) return lead;
    // The lead byte fixes the number of continuation bytes: 0xE2 gives 2. A stray continuation
    // byte (0x80..0xBF) gives -1. Leads above 0xF4 are rejected because they would exceed
    // U+10FFFF.
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0 || lead > 0xF4) return kReplacement;
    // Masks off the length marker: with extra 2 the mask is 0x3F >> 2 = 0x0F, so lead 0xE2 keeps
    // 0x2.
    char32_t code = lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // A truncated or broken sequence yields one replacement and leaves i on the offending
        // byte, so the next call decodes that byte afresh.
        if (i >= text.size() || (byte(i) & 0xC0) != 0x80) return kReplacement;
        code = (code << 6) | (byte(i++) & 0x3F);
    }
    return code;
}

void AppendUtf8(std::string& out, char32_t code) {
    // Surrogate values cannot be encoded in UTF-8, so they are written as U+FFFD.
    if (code >= 0xD800 && code <= 0xDFFF) code = kReplacement;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

char16_t UpperCase(char16_t c) {
    if (c < 0x80) return c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : c;
    // Latin-1 small letters sit 0x20 above their capitals, except 0xF7, which is not a letter, and
    // 0xFF, whose capital lies in Latin Extended-A.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return char16_t(c - 0x20);
    if (c == 0xFF) return 0x178;
    // Latin Extended-A pairs capital and small letters side by side: even
    // capitals up to U+0137, odd ones from U+0139 to U+0148 and from U+0179.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return char16_t(c & ~1u);
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c % 2 == 0 ? char16_t(c - 1) : c;
    // Greek small letters sit 0x20 above their capitals; 0x3C2, the final sigma, is left as it is.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return char16_t(c - 0x20);
    if (c >= 0x430 && c <= 0x44F) return char16_t(c - 0x20);
    // This Cyrillic block maps 0x50 down to 0x400..0x40F, while the main block above sits 0x20
    // over its capitals.
    if (c >= 0x450 && c <= 0x45F) return char16_t(c - 0x50);
    return c;
}

std::u16string UpperCase(std::u16string text) {
    for (char16_t& c : text) c = UpperCase(c);
    return text;
}

namespace {

bool LocaleIsUtf8() {
    const char* set = nl_langinfo(CODESET);
    // Compares without regard to case and accepts both spellings of the codeset name.
    return strcasecmp(set, "UTF-8") == 0 || strcasecmp(set, "utf8") == 0;
}

}  // namespace

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        // A high surrogate followed by a low one is combined: D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600. An unpaired unit goes to AppendUtf8 unchanged, and AppendUtf8
        // replaces it.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            unit = 0x10000 + ((unit - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        AppendUtf8(out, unit);
    }
    return out;
}

std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        char32_t code = NextUtf8(text, i);
        // Code points above U+FFFF become a surrogate pair; U+FFFD and every other BMP value take
        // one unit.
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}

size_t Utf8Length(const std::string& text) {
    size_t count = 0;
    // Each NextUtf8 call counts as one character, so each replacement a malformed sequence
    // produces counts as one too.
    for (size_t i = 0; i < text.size(); ++count) NextUtf8(text, i);
    return count;
}

std::string Utf8Prefix(const std::string& text, size_t count) {
    size_t i = 0;
    for (size_t n = 0; n < count && i < text.size(); ++n) NextUtf8(text, i);
    // Cuts at the byte index reached, so the prefix never ends inside a well-formed sequence. A
    // count past the end gives the whole text.
    return text.substr(0, i);
}

std::string Utf8ToLocale(const std::string& text, size_t maxBytes) {
    bool utf8 = LocaleIsUtf8();
    // (iconv_t)-1 means "no converter". It covers both a UTF-8 locale and a failed iconv_open, and
    // the close at the end relies on it.
    iconv_t cd = utf8 ? reinterpret_cast<iconv_t>(-1) : iconv_open(nl_langinfo(CODESET), "UTF-8");
    std::string out;
    for (size_t i = 0; i < text.size();) {
        size_t start = i;
        char32_t code = NextUtf8(text, i);
        std::string piece;
        if (utf8) {
            AppendUtf8(piece, code);
        } else if (cd != reinterpret_cast<iconv_t>(-1)) {
            std::string in;
            AppendUtf8(in, code);
            char buffer[16];
            char* src = in.data();
            size_t srcLeft = in.size();
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            // Resets the converter's shift state before each character, since each one is
            // converted on its own.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1))
                piece = "?";
            else
                piece.assign(buffer, dst);
        } else {
            // With no converter, only ASCII passes through, copied from the original byte.
            piece = code < 0x80 ? text.substr(start, 1) : "?";
        }
        // Stops at the first piece that would pass maxBytes, so no character is split and no
        // later, shorter piece is squeezed in.
        if (out.size() + piece.size() > maxBytes) break;
        out += piece;
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    return out;
}

}  // namespace platform
