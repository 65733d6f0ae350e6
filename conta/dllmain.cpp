// The line counter library's exports. Plain C runtime only: no exceptions,
// no RTTI, no C++ library.
#include <limits.h>
#include <stdlib.h>

#include "chunk_count.h"
#include "interfaces/conta.h"

long contalinha(const char* arquivo) {
  long n = conta::ScanChunks(arquivo, 1024, 0, nullptr, LONG_MAX);
  return n < 0 ? -1 : n;
}

long retornalinha(const char* arquivo, char* linha, long numero) {
  if (!linha) return -1;
  long n = conta::ScanChunks(arquivo, 1024, numero, linha, LONG_MAX);
  return n < 0 ? -1 : n;
}

long retornalinhatam(const char* arquivo, char* linha, long tamanho, long numero) {
  if (!linha) return -1;
  long n = conta::ScanChunks(arquivo, tamanho, numero, linha, LONG_MAX);
  return n < 0 ? -1 : n;
}

// An int holds at most INT_MAX chunks of 199 characters (about 427 GB).
void xcontalinha(const char* arquivo, int* quantidade) { conta::CountInto(arquivo, 200, INT_MAX, quantidade); }

// The same functions under their plain names.
extern "C" {
CONTA_API long conta_plain_contalinha(const char*) __asm__("contalinha") __attribute__((alias("_Z10contalinhaPKc")));
CONTA_API long conta_plain_retornalinha(const char*, char*, long) __asm__("retornalinha")
    __attribute__((alias("_Z12retornalinhaPKcPcl")));
CONTA_API long conta_plain_retornalinhatam(const char*, char*, long, long) __asm__("retornalinhatam")
    __attribute__((alias("_Z15retornalinhatamPKcPcll")));
CONTA_API void conta_plain_xcontalinha(const char*, int*) __asm__("xcontalinha")
    __attribute__((alias("_Z11xcontalinhaPKcPi")));
}

// A class that other programs may derive from; it does nothing.
DllClass::DllClass() {}
DllClass::~DllClass() {}

// The deleting destructor's release, without the C++ library. The export
// list keeps these local, so they never stand in for a host's own.
void operator delete(void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
