#pragma once
// The state-registration check's interface, as the program calls it.
#ifdef __cplusplus
extern "C" {
#endif

// Checks the state registration `inscricao` (a writable, NUL-terminated
// text) for the state `uf` (two letters, writable). Returns 1 when the
// registration is not valid for the state, 0 when it is.
short ConsisteInscricaoEstadual(char* inscricao, char* uf);

#ifdef __cplusplus
}
#endif
