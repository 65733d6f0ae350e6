#pragma once
// The counting core of the line counter library, apart from its exports so
// that a test can set the limit that a caller's count type puts on a count.

namespace conta {

// What ScanChunks gives when the count passes its limit.
constexpr long kTooMany = -2;

// Counts the chunks of `arquivo` as a line reader with a buffer of `size`
// characters cuts them. With `linha` and `numero` at least 1, chunk `numero`
// is copied to `linha` and the scan stops there (the result is then
// `numero`). -1 when the file cannot be read or `size` is below 2; kTooMany
// when the count passes `limit`.
long ScanChunks(const char* arquivo, long size, long numero, char* linha, long limit);

// Stores the chunk count in *quantidade: 0 when the file cannot be read,
// -1 when the count passes `limit`.
void CountInto(const char* arquivo, long size, long limit, int* quantidade);

}  // namespace conta
