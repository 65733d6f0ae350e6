#include "validation/record_layouts.h"

namespace tessivar::validation {

EntryRange EntriesOf(RecordType t) {
  switch (t) {
    case RecordType::R10:
      return {1, 13};
    case RecordType::R11:
      return {14, 21};
    case RecordType::R65:
      return {22, 36};
    case RecordType::R66:
      return {37, 42};
    case RecordType::R90:
      return {43, 52};
  }
  return {};
}

ValidationTables::ValidationTables() {
  LoadTR();
  LoadDomains();
  LoadErrTable();
}

void ValidationTables::LoadTR() {
  struct Row {
    const char* tr;
    const char* campo;
    const char* conteudo;
    int16_t tamanho, inicio;
    int32_t tipo;
    bool dominio, obrigatorio, soRegra;
    CritiqueKind gravidade;
  };
  constexpr CritiqueKind W = CritiqueKind::Warning, R = CritiqueKind::Rejection;
  static const Row rows[kLayoutEntries] = {
      {"10", "Tipo do Registro", "10", 2, 1, 1, false, true, true, R},
      {"10", "CNPJ/MF", "", 14, 3, 4, false, true, false, R},
      {"10", "IE", "", 14, 17, 2, false, false, false, R},
      {"10", "Nome da Administradora", "", 33, 31, 2, false, true, false, R},
      {"10", "Versão do Layout", "02", 2, 64, 1, false, true, false, R},
      {"10", "Município", "", 30, 66, 2, false, true, false, R},
      {"10", "Unidade da Federação", "", 2, 96, 2, true, true, false, R},
      {"10", "Fax", "", 10, 98, 1, false, false, false, R},
      {"10", "Data Inicial", "", 8, 108, 3, false, true, false, R},
      {"10", "Data Final", "", 8, 116, 3, false, true, false, R},
      {"10", "Código Identificação do Convênio", "2", 1, 124, 2, false, true, false, R},
      {"10", "Código Natureza das Operações", "", 1, 125, 2, true, true, false, R},
      {"10", "Código Finalidade do Arquivo", "", 1, 126, 2, true, true, false, R},
      {"11", "Tipo do Registro", "11", 2, 1, 1, false, true, true, R},
      {"11", "Logradouro", "", 34, 3, 2, false, true, false, R},
      {"11", "Número", "", 5, 37, 1, false, false, false, R},
      {"11", "Complemento do Logradouro", "", 22, 42, 2, false, false, true, R},
      {"11", "Bairro", "", 15, 64, 2, false, false, true, R},
      {"11", "CEP", "", 8, 79, 1, false, true, false, R},
      {"11", "Nome do Contato", "", 28, 87, 2, false, true, false, R},
      {"11", "Telefone", "", 12, 115, 1, false, true, false, R},
      {"65", "Tipo do Registro", "65", 2, 1, 1, false, true, true, R},
      {"65", "CNPJ/CPF", "", 14, 3, 4, false, true, false, R},
      {"65", "IE", "", 14, 17, 2, false, false, false, R},
      {"65", "Data da Operação", "", 8, 31, 3, false, true, false, R},
      {"65", "Número do Documento", "", 18, 39, 2, false, true, false, W},
      {"65", "Natureza da Operação", "", 1, 57, 2, true, true, false, R},
      {"65", "Tipo da Operação", "", 1, 58, 2, true, true, false, R},
      {"65", "Valor da Operação", "", 13, 59, 1, false, true, false, R},
      {"65", "Modelo de Documento Fiscal", "", 2, 72, 1, true, false, false, W},
      {"65", "Número do Documento Fiscal", "", 10, 74, 1, false, true, false, W},
      {"65", "CEP", "", 8, 84, 1, false, true, false, R},
      {"65", "Número Lógico do Ponto de Venda", "", 8, 92, 2, false, false, false, R},
      {"65", "Brancos", "", 4, 100, 2, false, false, false, W},
      {"65", "UF do contribuinte", "", 2, 104, 2, true, false, false, R},
      {"65", "Municipio IBGE", "", 7, 106, 2, false, false, false, R},
      {"66", "Tipo do Registro", "66", 2, 1, 1, false, false, true, R},
      {"66", "CNPJ/CPF", "", 14, 3, 4, false, true, false, R},
      {"66", "IE", "", 14, 17, 2, false, false, false, R},
      {"66", "Período de Referência", "", 6, 31, 1, false, true, false, R},
      {"66", "Montante de Cartão de Crédito", "", 18, 37, 1, false, false, false, R},
      {"66", "Montante de Cartão de Débito", "", 18, 55, 1, false, false, false, R},
      {"90", "Tipo do Registro", "90", 2, 1, 1, false, false, true, R},
      {"90", "CNPJ/MF", "", 14, 3, 4, false, true, true, R},
      {"90", "IE", "", 14, 17, 5, false, false, true, R},
      {"90", "Tipo Registro Totalizado", "65", 2, 31, 1, false, false, false, R},
      {"90", "Total de Registros 65", "", 8, 33, 1, false, false, false, R},
      {"90", "Tipo Registro Totalizado", "66", 2, 41, 1, false, false, false, R},
      {"90", "Total de Registros 66", "", 8, 43, 1, false, false, false, R},
      {"90", "Total Geral", "99", 2, 51, 1, false, false, false, R},
      {"90", "Total de Registros", "", 8, 53, 1, false, false, false, R},
      {"90", "Total de Registros 90", "1", 1, 126, 1, false, false, false, R},
  };
  gaCamposTR[0] = tCampoTR{};
  for (int k = 0; k < kLayoutEntries; ++k) {
    const Row& r = rows[k];
    tCampoTR& e = gaCamposTR[static_cast<size_t>(k + 1)];
    e.TR = r.tr;
    e.Campo = r.campo;
    e.Conteudo = r.conteudo;
    e.Tamanho = r.tamanho;
    e.Inicio = r.inicio;
    e.Fim = static_cast<int16_t>(r.inicio + r.tamanho - 1);
    e.Tipo = r.tipo;
    e.TemDominio = r.dominio;
    e.Obrigatorio = r.obrigatorio;
    e.SoRegra = r.soRegra;
    e.Gravidade = r.gravidade;
  }
  for (size_t i = 0; i < plan.size(); ++i) {
    const tCampoTR& e = gaCamposTR[i];
    FieldPlan& p = plan[i];
    p.inicio = static_cast<uint8_t>(e.Inicio);
    p.tamanho = static_cast<uint8_t>(e.Tamanho);
    p.tipo = static_cast<uint8_t>(e.Tipo);
    p.soRegra = e.SoRegra;
    p.obrigatorio = e.Obrigatorio;
    p.temDominio = e.TemDominio;
    p.gravidade = e.Gravidade;
    p.gravidade2 = e.Gravidade == CritiqueKind::Rejection;
    p.conteudo = e.Conteudo;
    p.fixed = e.Conteudo.find_first_not_of(' ') != std::string::npos;
    p.blankIe = e.Campo == "IE" && e.TR == "66";
    p.columns = ColumnSet::Range(static_cast<size_t>(p.inicio), p.tamanho);
  }
  BuildCleanPlans();
}

namespace {

// A coded field joins the plan's lookups; one wider than two columns never
// holds a domain value, so such a line is never clean.
void AddCoded(CleanPlan& c, const FieldPlan& f, uint8_t entry) {
  if (f.tamanho > 2) {
    c.usable = false;
    return;
  }
  c.domain.push_back({entry, static_cast<uint8_t>(f.inicio - 1), f.tamanho == 2});
}

CleanPlan::Span SpanOf(const FieldPlan& f) { return {static_cast<uint8_t>(f.inicio - 1), f.tamanho}; }

}  // namespace

void ValidationTables::BuildCleanPlans() {
  for (RecordType t : kRecordTypes) {
    CleanPlan& c = clean[SummaryIndex(t)];
    c = CleanPlan{};
    c.usable = true;
    EntryRange range = EntriesOf(t);
    for (int i = range.first; i <= range.last; ++i) {
      const FieldPlan& f = plan[static_cast<size_t>(i)];
      const uint8_t entry = static_cast<uint8_t>(i);
      if (f.soRegra) continue;
      if (f.tamanho == 0 || f.inicio < 1 || f.inicio + f.tamanho - 1 > 126) {
        c.usable = false;
        continue;
      }
      if (f.fixed) {
        c.fixed.push_back({SpanOf(f), f.conteudo});
        continue;
      }
      const ColumnSet first = ColumnSet::Range(f.inicio, 1);
      switch (f.tipo) {
        case 1:
          c.digits = c.digits | f.columns;
          if (f.obrigatorio) c.nonZero.push_back(f.columns);
          if (f.temDominio) AddCoded(c, f, entry);
          break;
        case 2:
          if (f.obrigatorio) {
            c.firstNotBlank = c.firstNotBlank | first;
            if (f.blankIe && !f.temDominio) c.usable = false;  // can never be clean
          } else if (f.blankIe && !f.temDominio) {
            c.blank = c.blank | f.columns;
          } else {
            c.optionalText.push_back({f.columns, first});
          }
          if (f.temDominio) AddCoded(c, f, entry);
          break;
        case 3:
          if (!f.obrigatorio) c.usable = false;
          c.digits = c.digits | f.columns;
          c.nonZero.push_back(f.columns);
          c.date.push_back(SpanOf(f));
          break;
        case 4:
          // Either form is judged here, so the field's columns stay out of
          // the digits-only set.
          if (!f.obrigatorio || f.tamanho != 14) c.usable = false;
          c.ids.push_back(
              {SpanOf(f).offset, f.columns, ColumnSet::Range(f.inicio, 3), ColumnSet::Range(f.inicio + 3u, 11)});
          break;
        case 5:
          c.usable = false;  // only the outside library can tell
          break;
        default:
          break;
      }
    }
  }
}

void ValidationTables::LoadDomains() {
  size_t n = 0;
  auto add = [&](int16_t entry, const char* value) { aDominio[n++] = DominioReg{entry, value}; };
  for (const char* v : {"4", "5"}) add(12, v);
  for (const char* v : {"1", "2", "3", "4"}) add(13, v);
  for (const char* v : {"1", "2"}) add(27, v);
  for (const char* v : {"1", "2"}) add(28, v);
  for (const char* v : {"14", "15", "16", "13", "01", "21", "07", "02", "52", "00"}) add(30, v);
  for (const char* v : {"RS", "AL", "AM", "AP", "BA", "CE", "DF", "GO", "MA", "MG", "MS", "MT", "PA",
                        "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "SC", "SE", "SP", "TO", "ES"})
    add(7, v);
  for (const char* v : {"RR", "SC", "SE", "SP", "RS", "AL", "AM", "AP", "BA", "CE", "DF", "GO", "MA",
                        "MG", "MS", "MT", "PA", "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "TO", "ES"})
    add(35, v);
  add(7, "AC");
  add(35, "AC");
  for (const char* v : {"3", "4", "5"}) add(28, v);
  domainSlot_.fill(-1);
  domainBits_.clear();
  constexpr size_t kWords = kDomainWords;
  for (const DominioReg& d : aDominio) {
    if (d.Indice < 0 || d.Indice > kLayoutEntries || d.Valor.size() > 2) continue;
    int8_t& slot = domainSlot_[static_cast<size_t>(d.Indice)];
    if (slot < 0) {
      slot = static_cast<int8_t>(domainBits_.size() / kWords);
      domainBits_.resize(domainBits_.size() + kWords, 0);
    }
    // The texts that upper-case to the value: none when it holds a small
    // letter, which no upper-cased text does.
    std::vector<std::string> texts{""};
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
  gaMensagens.assign(texts, texts + kFixedMessages);
}

int16_t ValidationTables::AddErrTable(const std::string& sValue) {
  size_t n = gaMensagens.size();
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
  if (number < 0 || static_cast<size_t>(number) >= gaMensagens.size()) return empty;
  return gaMensagens[static_cast<size_t>(number)];
}

}  // namespace tessivar::validation
