// How a header of language-text numbers is written: once, as a list of
// rows X(kName, number) /* English text */, from which KIV_TEXT_IDS makes
// both the named constants and the array of every number that the test
// over the shipped language files looks up.
#pragma once
#include <cstdint>

#define KIV_TEXT_ID_CONSTANT(name, id) inline constexpr int32_t name = id;
#define KIV_TEXT_ID_ELEMENT(name, id) name,

// The constants of LIST, and ARRAY: their numbers, then the further ids
// given (texts of another list that this part of the program shows too).
#define KIV_TEXT_IDS(LIST, ARRAY, ...) \
  LIST(KIV_TEXT_ID_CONSTANT)           \
  inline constexpr int32_t ARRAY[] = {LIST(KIV_TEXT_ID_ELEMENT) __VA_ARGS__};
