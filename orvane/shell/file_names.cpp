#include "file_names.h"

#include <sys/stat.h>

namespace {

constexpr char16_t kStandInBase = 0xDC00;
constexpr char16_t kFirstStandIn = 0xDC80;
constexpr char16_t kLastStandIn = 0xDCFF;

// The length of the valid UTF-8 sequence that starts at `s` (`left` bytes remain) and its
// code point; 0 when none starts there (overlong forms and encoded surrogates are not valid).
int ValidSequence(const unsigned char* s, int left, char32_t& point) {
    int length = 0;
    char32_t least = 0;
    if (s[0] >= 0xC2 && s[0] <= 0xDF) {
        length = 2;
        point = s[0] & 0x1F;
        least = 0x80;
    } else if (s[0] >= 0xE0 && s[0] <= 0xEF) {
        length = 3;
        point = s[0] & 0x0F;
        least = 0x800;
    } else if (s[0] >= 0xF0 && s[0] <= 0xF4) {
        length = 4;
        point = s[0] & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    if (left < length) return 0;
    for (int i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        point = (point << 6) | (s[i] & 0x3F);
    }
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
    return length;
}

// A lone low surrogate of the stand-in range; the second half of a pair is none.
bool IsStandIn(const QString& name, int i) {
    const char16_t c = name[i].unicode();
    return c >= kFirstStandIn && c <= kLastStandIn && !(i > 0 && name[i - 1].isHighSurrogate());
}

}  // namespace

QString FileNameFromBytes(const QByteArray& bytes) {
    QString name;
    name.reserve(bytes.size());
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.constData());
    const int size = bytes.size();
    for (int i = 0; i < size;) {
        char32_t point = s[i];
        const int length = s[i] < 0x80 ? 1 : ValidSequence(s + i, size - i, point);
        if (length == 0) {
            name.append(QChar(static_cast<char16_t>(kStandInBase + s[i])));
            ++i;
            continue;
        }
        if (QChar::requiresSurrogates(point)) {
            name.append(QChar(QChar::highSurrogate(point)));
            name.append(QChar(QChar::lowSurrogate(point)));
        } else {
            name.append(QChar(static_cast<char16_t>(point)));
        }
        i += length;
    }
    return name;
}

QByteArray FileNameToBytes(const QString& name) {
    QByteArray bytes;
    int run = 0;  // the start of the text since the last stand-in
    for (int i = 0; i < name.size(); ++i) {
        if (!IsStandIn(name, i)) continue;
        bytes += name.midRef(run, i - run).toUtf8();
        bytes += static_cast<char>(name[i].unicode() - kStandInBase);
        run = i + 1;
    }
    return bytes + name.midRef(run).toUtf8();
}

QString ShownFileName(const QString& name) {
    QString shown = name;
    for (int i = 0; i < shown.size(); ++i)
        if (IsStandIn(shown, i)) shown[i] = QChar::ReplacementCharacter;
    return shown;
}

QString FileNameFromUrl(const QUrl& url) {
    if (!url.isLocalFile()) return QString();
    const QString path =
        FileNameFromBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    return url.host().isEmpty() ? path : "//" + url.host() + path;
}

bool FileNameExists(const QString& name) {
    const QByteArray bytes = FileNameToBytes(name);
    struct stat status {};
    // A name with a NUL in it names nothing: the system would read only its first part.
    return !bytes.isEmpty() && !bytes.contains('\0') && ::stat(bytes.constData(), &status) == 0;
}
