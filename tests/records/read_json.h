#pragma once

#include <string_view>

#include <gtest/gtest.h>

#include "common/expected.h"
#include "records/json_rules.h"

namespace tavlin::test {

// Parses `text` and hands its root to a record reader.
template <class Fn> auto readJson(std::string_view text, Fn &&reader)
{
    json::JsonDocument doc;
    EXPECT_TRUE(doc.parse(text)) << doc.error() << " in " << text;
    return reader(doc.root());
}

} // namespace tavlin::test
