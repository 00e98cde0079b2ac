// Any bytes as a reply body: the record parsers must never crash or misbehave.
#include "ui/service/recordparsers.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

// Results are thrown away with (void), so only crashes or sanitizer reports fail an input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    // The error text and segments are read only when the body parses as a JSON object.
    if (const auto object = RecordParsers::jsonObject(body)) {
        (void)RecordParsers::text(*object, QLatin1StringView("error"));
        (void)RecordParsers::segments(object->value(QLatin1StringView("segments")));
    }
    const std::optional<QJsonValue> value = RecordParsers::dataOf(body);
    // When the body has no data value, the typed parsers are skipped and the input still counts as
    // handled.
    if (!value)
        return 0;
    (void)RecordParsers::profile(*value);
    (void)RecordParsers::stats(*value);
    (void)RecordParsers::note(*value);
    (void)RecordParsers::folder(*value);
    (void)RecordParsers::mode(*value);
    (void)RecordParsers::todo(*value);
    (void)RecordParsers::dictionaryEntry(*value);
    (void)RecordParsers::enrichment(*value);
    (void)RecordParsers::notes(*value);
    (void)RecordParsers::folders(*value);
    (void)RecordParsers::modes(*value);
    (void)RecordParsers::todos(*value);
    (void)RecordParsers::dictionary(*value);
    (void)RecordParsers::segments(*value);
    // libFuzzer expects 0 from every run.
    return 0;
}
