// libFuzzer target over the store file reader. Any input must be read by the format's
// rules or refused, never crash; and whatever the reader accepts, the writer must write
// back to the same keys and values, both as found and with every value rewritten.

#include "platform/RegFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void finding(const char* what)
{
    std::fprintf(stderr, "store reader: %s\n", what);
    std::abort();
}

void requireSameContents(const RegFile::Document& expected, const std::optional<RegFile::Document>& actual)
{
    if (!actual)
        finding("the writer's output does not parse");
    if (actual->keys.size() != expected.keys.size())
        finding("keys differ after a round trip");
    for (qsizetype k = 0; k < expected.keys.size(); ++k) {
        const RegFile::Key& a = expected.keys[k];
        const RegFile::Key& b = actual->keys[k];
        if (a.path != b.path)
            finding("a key path differs after a round trip");
        QList<RegFile::Value> valuesA;
        QList<RegFile::Value> valuesB;
        for (const RegFile::Entry& entry : a.entries) {
            if (entry.value)
                valuesA.append(*entry.value);
        }
        for (const RegFile::Entry& entry : b.entries) {
            if (entry.value)
                valuesB.append(*entry.value);
        }
        if (valuesA != valuesB)
            finding("values differ after a round trip");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<RegFile::Document> document = RegFile::parse(bytes);
    if (!document)
        return 0;
    requireSameContents(*document, RegFile::parse(RegFile::serialize(*document)));

    RegFile::Document rewritten = *document;
    for (RegFile::Key& key : rewritten.keys) {
        for (RegFile::Entry& entry : key.entries) {
            if (entry.value) {
                entry.sourceLines.clear();
                (void)RegFile::programData(*entry.value);
            }
        }
    }
    requireSameContents(*document, RegFile::parse(RegFile::serialize(rewritten)));
    return 0;
}
