#pragma once

#include "Json.h"

#include <QByteArrayView>
#include <optional>

namespace nelvo {

// A stored JSON value read by `read`, or nothing when the bytes are not JSON or `read` refuses them
// with a RecordError: a stored value that does not decode is ignored, never half used.
template <typename T>
std::optional<T> readStoredJson(QByteArrayView bytes, T (*read)(const Json&)) {
    try {
        return read(parseJson(std::string_view(bytes.data(), bytes.size())));
    } catch (const RecordError&) {
        return std::nullopt;
    }
}

} // namespace nelvo
