/* conta: line count of a text file and retrieval of a line by its number.
 *
 * A line is a chunk as a line reader with a buffer of N characters returns
 * it: at most N - 1 characters, ending after a LF (kept), at N - 1
 * characters, or at the end of the file. CR LF reads as LF. A last line
 * without a LF counts; an empty file has no lines.
 *
 *   contalinha       N = 1024
 *   retornalinha     N = 1024 (linha holds 1024 characters)
 *   retornalinhatam  N = tamanho (linha holds tamanho characters)
 *   xcontalinha      N = 200
 *
 * The line functions return numero when the line was found (copied to linha
 * with a closing NUL), else the number of lines, leaving linha as it was.
 * -1 (a count of 0 for xcontalinha) when the file cannot be opened or is not
 * a regular file, for a NULL argument, and for tamanho below 2. A count that
 * does not fit its type is never wrapped: xcontalinha stores -1 when the
 * file has more than INT_MAX lines (a file above about 427 GB).
 *
 * Exported under the C++ names below and under the plain names
 * "contalinha", "retornalinha", "retornalinhatam" and "xcontalinha".
 */
#ifndef CONTA_H
#define CONTA_H

#if defined(CONTA_BUILDING)
#define CONTA_API __attribute__((visibility("default")))
#else
#define CONTA_API
#endif

#ifdef __cplusplus
CONTA_API long contalinha(const char* arquivo);                             /* _Z10contalinhaPKc */
CONTA_API long retornalinha(const char* arquivo, char* linha, long numero); /* _Z12retornalinhaPKcPcl */
CONTA_API long retornalinhatam(const char* arquivo, char* linha, long tamanho,
                               long numero);                      /* _Z15retornalinhatamPKcPcll */
CONTA_API void xcontalinha(const char* arquivo, int* quantidade); /* _Z11xcontalinhaPKcPi */

class CONTA_API DllClass {
 public:
  DllClass();
  virtual ~DllClass();
};
#endif

/* Function types for binding by name. */
typedef long (*conta_contalinha_fn)(const char*);
typedef long (*conta_retornalinha_fn)(const char*, char*, long);
typedef long (*conta_retornalinhatam_fn)(const char*, char*, long, long);
typedef void (*conta_xcontalinha_fn)(const char*, int*);

#endif
