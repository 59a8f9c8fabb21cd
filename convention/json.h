// SPDX-License-Identifier: MIT
// RapidJSON's reader, as every file of the tool that reads JSON uses it:
// its headers alone, reading in place in a copy of the text, with UTF-8
// checked and numbers handed out as their text. (Its document is not used:
// in RapidJSON 1.1.0 the first value it stacks adds to a null pointer.)
//
// Calling sequence:
//
//   InPlaceJson json(text);
//   Handler handler(json.data());  // its strings point into json.data()
//   if (std::optional<JsonStop> stop = json.Read(handler)) ...
#ifndef CONVENTION_JSON_H_
#define CONVENTION_JSON_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
#endif
#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

namespace gitcmt {

/// Where and why reading a JSON text stopped short.
struct JsonStop {
  size_t offset = 0;  ///< the byte of the text where it stopped
  /// Why; kParseErrorNone when a whole value was read and more followed.
  rapidjson::ParseErrorCode code = rapidjson::kParseErrorNone;
};

/// A JSON text, copied to be read in place.
class InPlaceJson {
 public:
  explicit InPlaceJson(std::string_view text) : text_(text), copy_(text) {
    // The reader's text ends at a NUL byte, which JSON never holds: one in
    // the file is an error at that byte. Its check of UTF-8 in a string
    // takes the whole sequence that a lead byte announces before it looks
    // at the bytes: three more NUL bytes keep it inside the copy at the end.
    copy_.append(3, '\0');
  }

  /// The copy, into which the strings handed out point.
  [[nodiscard]] const char* data() const { return copy_.data(); }

  /// Reads the text once, handing its values to `handler` (a RapidJSON
  /// reader handler), and says where it stopped short, if it did.
  template <typename Handler>
  [[nodiscard]] std::optional<JsonStop> Read(Handler& handler) {
    rapidjson::InsituStringStream stream(copy_.data());
    rapidjson::Reader reader;
    constexpr unsigned kFlags = rapidjson::kParseInsituFlag |
                                rapidjson::kParseValidateEncodingFlag |
                                rapidjson::kParseNumbersAsStringsFlag;
    const rapidjson::ParseResult result = reader.Parse<kFlags>(stream, handler);
    if (result.IsError()) return JsonStop{result.Offset(), result.Code()};
    if (stream.Tell() < text_.size()) return JsonStop{stream.Tell()};
    return std::nullopt;
  }

 private:
  std::string_view text_;
  std::string copy_;
};

}  // namespace gitcmt

#endif  // CONVENTION_JSON_H_
