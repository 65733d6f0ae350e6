#pragma once
// Builders of media and archives for the media reader's tests, benchmark and
// fuzz seeds.
#include <dirent.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "medium_format/medium_format.h"

namespace fixtures {

// The names in a folder, sorted; none for a folder that is not there.
inline std::vector<std::string> List(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct Entry {
  std::string name;
  std::string data;
  bool link = false;   // a symbolic link whose target is `data`
  bool store = false;  // no compression
};

// A ZIP archive built by libzip, returned as bytes. Every member is
// encrypted with `password` when it is not empty.
inline std::string MakeZip(const std::vector<Entry>& entries, const std::string& password,
                           const std::string& scratchPath) {
  int err = 0;
  zip_t* za = zip_open(scratchPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (za == nullptr) throw std::runtime_error("zip_open");
  for (const Entry& e : entries) {
    zip_source_t* src = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
    const zip_int64_t i = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_RAW);
    if (i < 0) throw std::runtime_error("zip_file_add " + e.name);
    const auto idx = static_cast<zip_uint64_t>(i);
    if (e.store) zip_set_file_compression(za, idx, ZIP_CM_STORE, 0);
    if (e.link) zip_file_set_external_attributes(za, idx, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
    if (!password.empty()) zip_file_set_encryption(za, idx, ZIP_EM_TRAD_PKWARE, password.c_str());
  }
  if (zip_close(za) != 0) throw std::runtime_error("zip_close");
  FILE* f = std::fopen(scratchPath.c_str(), "rb");
  std::string bytes;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  std::fclose(f);
  std::remove(scratchPath.c_str());
  return bytes;
}

inline std::string Scrambled(std::string plain) {
  auto* p = reinterpret_cast<unsigned char*>(plain.data());
  medium::Scramble(p, p, plain.size());
  return plain;
}

// The pieces of a medium; Assemble fills the digests that are left empty.
struct Medium {
  medium::Cabecalho header;
  std::string areaPlain;  // the parameter area before scrambling
  std::string receipt;    // the receipt before scrambling
  std::string zip;
  Medium() {
    header.classe = "CL_PADRAO";
    header.documento = "QEM";
    header.versao1 = "1";
    header.versao2 = "0";
    header.versao3 = "3";
    header.infoAdicionais = std::string(512, ' ');
    header.senha = "segredo";
    receipt = "  CNPJ: 12.345.678/0001-95\r\n";
  }
};

// The plain header of `m` (digests and sizes filled unless already set).
inline std::string PlainHeader(Medium m) {
  const std::string area = Scrambled(m.areaPlain);
  if (m.header.digestoArquivo.empty()) m.header.digestoArquivo = medium::Md5Hex(m.zip.data(), m.zip.size());
  if (m.header.tamanhoParametros == 0) m.header.tamanhoParametros = static_cast<int64_t>(area.size());
  if (m.header.digestoParametros.empty()) m.header.digestoParametros = medium::Md5Hex(area.data(), area.size());
  if (m.header.tamanhoComprovante == 0) m.header.tamanhoComprovante = static_cast<int64_t>(m.receipt.size());
  if (m.header.digestoComprovante.empty()) {
    m.header.digestoComprovante = medium::Md5Hex(m.receipt.data(), m.receipt.size());
  }
  return medium::MontarCabecalhoPlano(m.header);
}

// The medium's bytes; `header` replaces the stored header when given.
inline std::string Assemble(const Medium& m, const std::string* storedHeader = nullptr) {
  const std::string h = storedHeader != nullptr ? *storedHeader : medium::EmbaralharCabecalho(PlainHeader(m));
  return h + Scrambled(m.areaPlain) + Scrambled(m.receipt) + m.zip;
}

}  // namespace fixtures
