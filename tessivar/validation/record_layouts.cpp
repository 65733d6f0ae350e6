/*
 * Builds the fixed tables a validation reads: the layout entries both as field records and as
 * per-line plans, the clean plan of each record type, a bit set of allowed values per coded entry,
 * and the message texts. The constructor loads these in order. The message table starts with the
 * 53 fixed texts, and AddErrTable appends run-time texts up to a cap.
 */
#include "validation/record_layouts.h"

namespace tessivar::validation {

ValidationTables::ValidationTables() {
  LoadTR();
  LoadDomains();
  LoadErrTable();
}

void ValidationTables::LoadTR() {
  const auto& rows = kLayoutRows;
  // Slot 0 stays empty, so layout row k sits at index k + 1; e.g. row 21, record 65's first field,
  // sits at index 22.
  gaCamposTR[0] = tCampoTR{};
  for (int k = 0; k < kLayoutEntries; ++k) {
    const LayoutRow& r = rows[k];
    tCampoTR& e = gaCamposTR[static_cast<size_t>(k + 1)];
    e.TR = r.tr;
    e.Campo = r.campo;
    e.Conteudo = r.conteudo;
    e.Tamanho = r.tamanho;
    e.Inicio = r.inicio;
    // Fim is the last 1-based column: a field of size 14 starting at column 3 ends at column 16.
    e.Fim = static_cast<int16_t>(r.inicio + r.tamanho - 1);
    e.Tipo = r.tipo;
    e.TemDominio = r.dominio;
    e.Obrigatorio = r.obrigatorio;
    e.SoRegra = r.soRegra;
    e.Gravidade = r.gravidade;
  }
  plan[0] = FieldPlan{};
  // plan[i] comes from the same row as gaCamposTR[i].
  for (size_t i = 1; i < plan.size(); ++i) plan[i] = PlanOf(kLayoutRows[i - 1]);
  BuildCleanPlans();
}

void ValidationTables::BuildCleanPlans() {
  // One plan per record type, stored at its SummaryIndex.
  for (RecordType t : kRecordTypes) clean[SummaryIndex(t)] = CleanPlanOf(t);
}

void ValidationTables::LoadDomains() {
  for (size_t k = 0; k < aDominio.size(); ++k) aDominio[k] = DominioReg{kDomainRows[k].entry, kDomainRows[k].value};
  // Every entry starts with no slot. An entry gets a block of kWords words the first time one of
  // its values is seen.
  domainSlot_.fill(-1);
  domainBits_.clear();
  constexpr size_t kWords = kDomainWords;
  for (const DominioReg& d : aDominio) {
    // Rows with an entry outside 0..52 or a value longer than two bytes are skipped, since no key
    // exists for them.
    if (d.Indice < 0 || d.Indice > kLayoutEntries || d.Valor.size() > 2) continue;
    int8_t& slot = domainSlot_[static_cast<size_t>(d.Indice)];
    if (slot < 0) {
      slot = static_cast<int8_t>(domainBits_.size() / kWords);
      domainBits_.resize(domainBits_.size() + kWords, 0);
    }
    // The texts that upper-case to the value: none when it holds a small
    // letter, which no upper-cased text does.
    std::vector<std::string> texts{""};
    // Expands the value one character at a time, and each capital letter doubles the texts: "RN"
    // gives "RN", "Rn", "rN" and "rn", while "14" gives only "14".
    for (char c : d.Valor) {
      if (c >= 'a' && c <= 'z') {
        texts.clear();
        break;
      }
      std::vector<std::string> longer;
      for (const std::string& t : texts) {
        longer.push_back(t + c);
        if (c >= 'A' && c <= 'Z') longer.push_back(t + static_cast<char>(c - 'A' + 'a'));
      }
      texts = std::move(longer);
    }
    for (const std::string& t : texts) {
      const size_t key = Key(t);
      // Key k sets bit k % 64 of word k / 64 in the entry's block; e.g. the one-byte text "4" has
      // key 1 + 52 = 53, which is bit 53 of word 0.
      domainBits_[static_cast<size_t>(slot) * kWords + key / 64] |= uint64_t{1} << (key % 64);
    }
  }
}

void ValidationTables::LoadErrTable() {
  static const char* const texts[kFixedMessages] = {
      "Operação interrompida",
      "Registro com tamanho inválido",
      "O Registro 10 deve ser único",
      "Dia de início de período deve ser igual a 1",
      "Posterior a data atual",
      "Dia final do período deve ser igual ao último dia do mês",
      "Anterior à data inicial do período",
      "Dígito verificador inválido. A UF pode não ser compatível com a IE.",
      "O Registro 11 deve ser único",
      "Conteúdo deve ser informado quando Complemento igual a branco",
      "Registro 65 fora de ordem. CNPJ/CPF ou IE diferente do registro 65 anterior",
      "Registro 65 fora de ordem. Data da Operação e Numero da Autorização menor que o do registro 65 anterior",
      "Registro 65 fora de ordem. CNPJ/CPF menor ou igual ao registro 66 anterior",
      "Registro 65 fora de ordem",
      "Conteúdo igual ao CNPJ informado no registro tipo 10",
      "Conteúdo igual ao IE informado no registro tipo 10",
      "Não esta contida no período informado no registro tipo 10",
      "Conteúdo não informado para campo de informação compulsória",
      "Registros tipo 65 não encontrados para o período de referência informado",
      "Registro 66 fora de ordem. CNPJ/CPF diferente do registro 65 anterior",
      "Conteúdo inválido (MMYYYY)",
      "Não está contido no período informado no registro tipo 10",
      "Valor não confere com soma dos registros do tipo 65",
      "Registros tipo 65 não encontrados para o período de referência informado",
      "Registro 66 fora de ordem. CNPJ/CPF menor que registro 66 anterior",
      "Conteúdo duplicado para mesmo CNPJ",
      "Registro 66 fora de ordem",
      "O Registro 90 deve ser único",
      "O Registro 90 deve ser o último registro do arquivo",
      "Conteúdo difere do CNPJ informado no registro tipo 10",
      "Conteúdo difere da IE informada no registro tipo 10",
      "Não corresponde à quantidade de registros tipo 65 lidos",
      "Não corresponde à quantidade de registros tipo 66 lidos",
      "Não corresponde à quantidade de registros encontrados no arquivo",
      "Tipo de registro desconhecido",
      "Registro do tipo 90 não encontrado",
      "Conteúdo fixo diferente do esperado",
      "Conteúdo não é compatível com formato do campo",
      "Conteúdo fora do domínio",
      "Conteúdo inválido (AAAAMMDD)",
      "Dígito verificador inválido",
      "Registro tipo 66 não encontrado para o período informado",
      "Registro com conteúdo duplicado",
      "Campos alfanuméricos, quando preenchidos, devem ser alinhados a esquerda",
      " 4 é valido somente para o estado da Bahia",
      "Arquivo deve conter dados de uma unica UF.",
      "Registro 66 fora de ordem. Periodo referência menor que registro 66 anterior",
      "Campo deve ser preenchido com brancos",
      "Só permite 1 ou 2 para UF=RN!",
      "Qdo inf. deve ter 7 posições preenchidas.",
      "Código Municipio IBGE inválido.",
      "Código inválido. ",
      "Campo numérico deve ser preenchido alinhado a direita e com zeros a esquerda.",
  };
  // Replaces the whole table, so any run-time texts added earlier are dropped.
  gaMensagens.assign(texts, texts + kFixedMessages);
}

int16_t ValidationTables::AddErrTable(const std::string& sValue) {
  size_t n = gaMensagens.size();
  // Texts are numbered by position. When the table reaches 32766 texts, the overflow notice is
  // appended as number 32766 and returned. From then on every call returns 32766 and adds nothing,
  // so numbers stay within int16_t.
  if (n == static_cast<size_t>(kOverflowMessage)) {
    gaMensagens.emplace_back(kOverflowNotice);
    return kOverflowMessage;
  }
  if (n > static_cast<size_t>(kOverflowMessage)) return kOverflowMessage;
  gaMensagens.push_back(sValue);
  return static_cast<int16_t>(n);
}

const std::string& ValidationTables::Message(int32_t number) const {
  static const std::string empty;
  // Negative or unknown numbers give the shared empty string.
  if (number < 0 || static_cast<size_t>(number) >= gaMensagens.size()) return empty;
  return gaMensagens[static_cast<size_t>(number)];
}

}  // namespace tessivar::validation
