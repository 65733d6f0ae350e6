#pragma once
// The media generator's interface, as the program calls it.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Writes the generator's version text into `versao` (room for `tamanho`
// characters and a NUL). 0 on success.
int32_t VersaoForvask(char* versao, char* reservado, int32_t tamanho);

// Generates a transmission medium. Arguments, in order: the data files
// ("path,TXT,1;"), the medium's path, the receipt's path, the class, the
// document, a fixed text, the medium password, a fixed code, the version
// numbers (major, minor, revision) as text, the state, the data file's CRC
// as text, a second key, an error buffer and its size. 1 means failure with
// the failure text in the error buffer; any other value means success.
int32_t ForvaskEx(char* arquivos, char* midia, char* comprovante, char* classe, char* documento, char* texto,
                  char* senha, char* codigo, char* versaoMaior, char* versaoMenor, char* revisao, char* uf, char* crc,
                  char* chave, char* erro, int32_t tamanhoErro);

#ifdef __cplusplus
}
#endif
