#include "JetText.h"

QString decodeJetText(const unsigned char* bytes, qsizetype size)
{
    // The empty text is a text, never the null string that binds as NULL.
    QString text = QStringLiteral("");
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        text.reserve(size - 2);
        bool compressed = true;
        qsizetype at = 2;
        while (at < size) {
            if (bytes[at] == 0x00) {
                compressed = !compressed;
                ++at;
            } else if (compressed) {
                text.append(QChar(char16_t(bytes[at])));
                ++at;
            } else if (at + 1 < size) {
                text.append(QChar(char16_t(bytes[at] | (bytes[at + 1] << 8))));
                at += 2;
            } else {
                break; // half a code unit at the end: nothing to decode
            }
        }
        return text;
    }
    text.resize(size / 2);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    return text;
}
