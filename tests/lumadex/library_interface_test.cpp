// The library's binary interface as other programs see it: exactly its
// exports, as plain names, and the archive and digest libraries it links.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "test_support.h"

namespace {

TEST(LumadexInterface, ExportsExactlyItsNamesAndLinksZipAndCrypto) {
  const std::string lib = tessivar::testing::BuiltProgramFolder() + "/libLumadex.so";
  std::istringstream symbols(tessivar::testing::RunCommand("nm -D --defined-only '" + lib + "' 2>/dev/null"));
  std::set<std::string> exported;
  std::string address, kind, name;
  while (symbols >> address >> kind >> name) exported.insert(name);
  if (exported.empty()) GTEST_SKIP() << "nm not available";
  const std::set<std::string> expected = {
      "DescompactaMidiaHovEx",
      "TestaMidiaHov",
      "Lumadex_Versao",
      "Lumadex_ObterInfoAdicionais",
      "Lumadex_ObterArquivo",
      "_LigarLog",
      "_EventoLog",
      "_CrcCabecalho",
      "_ObterVersao",
      "_VerificarVersaoDLL",
      "_AcharCaminhoPrograma",
      "_AbrirArquivoBinario",
      "_FecharArquivoBinario",
      "_LerRegistroArquivo",
      "_MoverArquivo",
      "_CopiarArquivo",
      "_InformacoesAdicionais",
      "VersaoModulo",  // the version text every library of ours carries
  };
  EXPECT_EQ(exported, expected);

  const std::string needed = tessivar::testing::RunCommand("readelf -d '" + lib + "' 2>/dev/null");
  EXPECT_NE(needed.find("libzip"), std::string::npos) << needed;
  EXPECT_NE(needed.find("libcrypto"), std::string::npos) << needed;
}

}  // namespace
