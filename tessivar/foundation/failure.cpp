#include "failure.h"

#include <cerrno>

namespace tessivar {

// The program speaks Portuguese: these are what a report, a message or a
// media row shows for a failure.
std::string StandardDescription(int32_t number) {
  switch (number) {
    case err::kOverflow:
      return "Estouro";
    case err::kOutOfMemory:
      return "Memória insuficiente";
    case err::kSubscriptOutOfRange:
      return "Subscrito fora do intervalo";
    case err::kTypeMismatch:
      return "Tipos incompatíveis";
    case err::kBadFileName:
      return "Nome ou número de arquivo incorreto";
    case err::kFileNotFound:
      return "Arquivo não encontrado";
    case err::kDeviceIo:
      return "Erro de E/S no dispositivo";
    case err::kFileAlreadyExists:
      return "Arquivo já existe";
    case err::kDiskFull:
      return "Disco cheio";
    case err::kPermissionDenied:
      return "Permissão negada";
    case err::kPathFileAccess:
      return "Erro de acesso ao caminho/arquivo";
    case err::kPathNotFound:
      return "Caminho não encontrado";
    case err::kEntryPointNotFound:
      return "Função não encontrada na biblioteca";
    default:
      return "Erro definido pelo aplicativo ou pelo objeto";
  }
}

int32_t ErrorNumberFromErrno(int errnum) {
  switch (errnum) {
    case ENOENT:
      return err::kFileNotFound;
    case ENOTDIR:
      return err::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return err::kPermissionDenied;
    case EISDIR:
    case ENODEV:
      return err::kPathFileAccess;
    case ENAMETOOLONG:
    case EINVAL:
      return err::kBadFileName;
    case ENOMEM:
      return err::kOutOfMemory;
    // A file grown past the size it may have fills the disk as far as the
    // user can tell.
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return err::kDiskFull;
    case EOVERFLOW:
      return err::kOverflow;
    default:
      return err::kDeviceIo;
  }
}

Failure FailureFromErrno(int errnum, const std::string& source) {
  int32_t number = ErrorNumberFromErrno(errnum);
  return Failure(number, StandardDescription(number), source);
}

}  // namespace tessivar
