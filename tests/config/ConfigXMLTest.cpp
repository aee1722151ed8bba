#include <gtest/gtest.h>

#include "config/UConfigXML.h"
#include "support/ServiceLogFixture.h"
#include "platform/Ansi.h"

using testing_support::writeBytes;

namespace {

class ConfigXMLTest : public ServiceLogTest {
 protected:
  std::unique_ptr<TConfigXML> read(const std::string& bytes) {
    writeBytes(dir / "config.xml", bytes);
    return std::make_unique<TConfigXML>(dir / "config.xml");
  }
};

}  // namespace

TEST_F(ConfigXMLTest, ReadsConnectionDataAndDefaults) {
  struct Case {
    std::string xml;
    TDadosBanco expected;
    bool debug;
  } cases[] = {
      {R"(<Configuracoes><BancoLocal Servidor="srvdb" Banco="/dados/LAB.FDB" Usuario="lab" Senha="s3"/>)"
       R"(<Zurivezazoro modoDebug="S"/></Configuracoes>)",
       {"srvdb", "/dados/LAB.FDB", "lab", "s3"}, true},
      {"<Configuracoes/>", {"", "", "SYSDBA", "plumbtree"}, false},
      {R"(<Configuracoes><BancoLocal Usuario="" Senha=""/></Configuracoes>)", {"", "", "", ""}, false},
      {R"(<Configuracoes><BancoLocal Banco="first"/><BancoLocal Banco="second"/></Configuracoes>)",
       {"", "first", "SYSDBA", "plumbtree"}, false},
      {R"(<?xml version="1.0"?><!-- c --><Configuracoes><Outro/><BancoLocal Servidor=" a &amp; b "/></Configuracoes>)",
       {" a & b ", "", "SYSDBA", "plumbtree"}, false},
  };
  for (const auto& c : cases) {
    auto config = read(c.xml);
    ASSERT_TRUE(config->dadosBanco) << c.xml;
    EXPECT_EQ(config->dadosBanco->servidor, c.expected.servidor) << c.xml;
    EXPECT_EQ(config->dadosBanco->banco, c.expected.banco) << c.xml;
    EXPECT_EQ(config->dadosBanco->usuario, c.expected.usuario) << c.xml;
    EXPECT_EQ(config->dadosBanco->senha, c.expected.senha) << c.xml;
    EXPECT_EQ(config->modoDebug, c.debug) << c.xml;
  }
  EXPECT_TRUE(messages().empty());
}

// A name is matched as written: "x:BancoLocal" and "x:Servidor" are other
// names than "BancoLocal" and "Servidor", whatever namespace they stand for.
TEST_F(ConfigXMLTest, PrefixedNamesAreOtherNames) {
  const std::string ns = R"( xmlns:x="urn:korvato")";
  struct Case {
    std::string xml;
    TDadosBanco expected;
    bool debug;
  } cases[] = {
      {"<Configuracoes" + ns + R"(><x:BancoLocal Servidor="prefixed"/><BancoLocal Servidor="plain"/></Configuracoes>)",
       {"plain", "", "SYSDBA", "plumbtree"}, false},
      {"<Configuracoes" + ns + R"(><BancoLocal x:Servidor="prefixed" Banco="b" x:Usuario="p" Usuario="u"/></Configuracoes>)",
       {"", "b", "u", "plumbtree"}, false},
      {"<Configuracoes" + ns + R"(><x:Zurivezazoro modoDebug="S"/><Zurivezazoro x:modoDebug="S"/></Configuracoes>)",
       {"", "", "SYSDBA", "plumbtree"}, false},
      // A default namespace adds no prefix: the names stay as written.
      {R"(<Configuracoes xmlns="urn:korvato"><BancoLocal Servidor="d"/><Zurivezazoro modoDebug="S"/></Configuracoes>)",
       {"d", "", "SYSDBA", "plumbtree"}, true},
      // An attribute default declared in the document's DTD is delivered too.
      {R"(<!DOCTYPE Configuracoes [<!ATTLIST BancoLocal Usuario CDATA "dtd">]><Configuracoes><BancoLocal/></Configuracoes>)",
       {"", "", "dtd", "plumbtree"}, false},
  };
  for (const auto& c : cases) {
    auto config = read(c.xml);
    ASSERT_TRUE(config->dadosBanco) << c.xml;
    EXPECT_EQ(config->dadosBanco->servidor, c.expected.servidor) << c.xml;
    EXPECT_EQ(config->dadosBanco->banco, c.expected.banco) << c.xml;
    EXPECT_EQ(config->dadosBanco->usuario, c.expected.usuario) << c.xml;
    EXPECT_EQ(config->dadosBanco->senha, c.expected.senha) << c.xml;
    EXPECT_EQ(config->modoDebug, c.debug) << c.xml;
  }

  auto prefixedRoot = read("<x:Configuracoes" + ns + R"(><BancoLocal Servidor="a"/></x:Configuracoes>)");
  EXPECT_FALSE(prefixedRoot->dadosBanco);
  EXPECT_TRUE(messages().empty());
}

TEST_F(ConfigXMLTest, DebugOnlyForExactlyS) {
  for (const char* value : {"s", "Sim", " S", "S ", "N", ""}) {
    auto config = read(std::string(R"(<Configuracoes><Zurivezazoro modoDebug=")") + value + R"("/></Configuracoes>)");
    EXPECT_FALSE(config->modoDebug) << value;
  }
}

TEST_F(ConfigXMLTest, WithoutRootElementThereIsNoConnectionData) {
  auto config = read(R"(<configuracoes><BancoLocal Servidor="x"/></configuracoes>)");
  EXPECT_FALSE(config->dadosBanco);
  EXPECT_FALSE(config->modoDebug);
  EXPECT_TRUE(messages().empty());
}

TEST_F(ConfigXMLTest, MissingFileIsReportedThroughTheLog) {
  TConfigXML config(dir / "config.xml");
  EXPECT_FALSE(config.dadosBanco);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], "Não existe arquivo de configuração \"" + dir / "config.xml" + "\"!");
}

TEST_F(ConfigXMLTest, ParseErrorsReachTheCaller) {
  for (const char* bad : {"", "<Configuracoes>", "<a></b>", "not xml"})
    EXPECT_THROW(read(bad), platform::XmlError) << bad;
}

TEST_F(ConfigXMLTest, ReadsDeclaredEncodings) {
  const std::string name = "João Ávila";  // UTF-8 in this source
  std::string latin1 = platform::utf8ToAnsi(name);  // same bytes in ISO-8859-1 for these letters
  auto body = [](const std::string& decl, const std::string& value) {
    return decl + "<Configuracoes><BancoLocal Usuario=\"" + value + "\"/></Configuracoes>";
  };
  auto utf16 = [](const std::string& utf8) {
    // Little-endian UTF-16 with a byte-order mark, for the characters used here.
    std::u16string wide;
    for (size_t i = 0; i < utf8.size();) {
      unsigned char c = utf8[i];
      if (c < 0x80) {
        wide += char16_t(c);
        i += 1;
      } else {
        wide += char16_t(((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F));
        i += 2;
      }
    }
    std::string bytes = "\xFF\xFE";
    for (char16_t ch : wide) {
      bytes += static_cast<char>(ch & 0xFF);
      bytes += static_cast<char>(ch >> 8);
    }
    return bytes;
  };
  std::string files[] = {
      body("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", name),
      body("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", latin1),
      body("<?xml version=\"1.0\" encoding=\"windows-1252\"?>", latin1),
      utf16(body("<?xml version=\"1.0\" encoding=\"UTF-16\"?>", name)),
  };
  for (const auto& bytes : files) {
    auto config = read(bytes);
    ASSERT_TRUE(config->dadosBanco);
    EXPECT_EQ(config->dadosBanco->usuario, name);
  }
}

TEST_F(ConfigXMLTest, ExternalEntitiesAreNotLoaded) {
  writeBytes(dir / "secret.txt", "TOPSECRET");
  std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE Configuracoes [<!ENTITY x SYSTEM \"file://" + dir /
                    "secret.txt" + "\">]><Configuracoes><BancoLocal Servidor=\"&x;\"/></Configuracoes>";
  try {
    read(xml);
    FAIL() << "a document that refers to an external entity was accepted";
  } catch (const platform::XmlError& e) {
    EXPECT_EQ(std::string(e.what()).find("TOPSECRET"), std::string::npos);
  }
}

TEST_F(ConfigXMLTest, DefaultPasswordIsASetting) {
  ::setenv("ZURIVEZAZORO_DEFAULT_PASSWORD", "other", 1);
  auto config = read("<Configuracoes/>");
  ::unsetenv("ZURIVEZAZORO_DEFAULT_PASSWORD");
  EXPECT_EQ(config->dadosBanco->senha, "other");
}
