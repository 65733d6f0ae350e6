#pragma once
// The state-registration check's interface, as the program calls it.
#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define DLLINSCE32_API __attribute__((visibility("default")))
#else
#define DLLINSCE32_API
#endif

// Checks the state registration `inscricao` (a writable, NUL-terminated
// text) for the state `uf` (two letters, writable). Returns 1 when the
// registration is not valid for the state, 0 when it is.
DLLINSCE32_API short ConsisteInscricaoEstadual(char* inscricao, char* uf);

#ifdef __cplusplus
}
#endif
