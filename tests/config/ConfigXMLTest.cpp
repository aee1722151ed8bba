#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "config/UConfigXML.h"
#include "support/ServiceLogFixture.h"
#include "platform/Windows1252.h"
#include "support/InChild.h"

using testing_support::writeBytes;

namespace {

// A configuration file and the connection data and debug flag read from it.
struct Case {
  std::string xml;
  TDadosBanco expected;
  bool debug;
};

class ConfigXMLTest : public ServiceLogTest {
 protected:
  std::unique_ptr<TConfigXML> read(const std::string& bytes) {
    writeBytes(dir / "config.xml", bytes);
    return std::make_unique<TConfigXML>(dir / "config.xml");
  }
  void expectRead(const Case& c) {
    auto config = read(c.xml);
    ASSERT_TRUE(config->dadosBanco) << c.xml;
    EXPECT_EQ(config->dadosBanco->servidor, c.expected.servidor) << c.xml;
    EXPECT_EQ(config->dadosBanco->banco, c.expected.banco) << c.xml;
    EXPECT_EQ(config->dadosBanco->usuario, c.expected.usuario) << c.xml;
    EXPECT_EQ(config->dadosBanco->senha, c.expected.senha) << c.xml;
    EXPECT_EQ(config->modoDebug, c.debug) << c.xml;
  }
};

}  // namespace

TEST_F(ConfigXMLTest, ReadsConnectionDataAndDefaults) {
  const Case cases[] = {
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
  for (const Case& c : cases) expectRead(c);
  EXPECT_TRUE(messages().empty());
}

// A name is matched as written: "x:BancoLocal" and "x:Servidor" are other
// names than "BancoLocal" and "Servidor", whatever namespace they stand for.
TEST_F(ConfigXMLTest, PrefixedNamesAreOtherNames) {
  const std::string ns = R"( xmlns:x="urn:korvato")";
  const Case cases[] = {
      {"<Configuracoes" + ns + R"(><x:BancoLocal Servidor="prefixed"/><BancoLocal Servidor="plain"/></Configuracoes>)",
       {"plain", "", "SYSDBA", "plumbtree"}, false},
      {"<Configuracoes" + ns + R"(><BancoLocal x:Servidor="prefixed" Banco="b" x:Usuario="p" Usuario="u"/></Configuracoes>)",
       {"", "b", "u", "plumbtree"}, false},
      {"<Configuracoes" + ns + R"(><x:Zurivezazoro modoDebug="S"/><Zurivezazoro x:modoDebug="S"/></Configuracoes>)",
       {"", "", "SYSDBA", "plumbtree"}, false},
      // A default namespace adds no prefix: the names stay as written.
      {R"(<Configuracoes xmlns="urn:korvato"><BancoLocal Servidor="d"/><Zurivezazoro modoDebug="S"/></Configuracoes>)",
       {"d", "", "SYSDBA", "plumbtree"}, true},
  };
  for (const Case& c : cases) expectRead(c);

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
  writeBytes(dir / "config.xml", "<Configuracoes/>");
  TConfigXML config(dir / "config.xml", "other");
  EXPECT_EQ(config.dadosBanco->senha, "other");
}

namespace {

// Reads the file in a child process: "accepted", or "refused " and the
// reader's error text.
testing_support::ChildOutcome readInChild(const std::string& path) {
  return testing_support::runInChild(
      [&] {
        try {
          TConfigXML config(path);
          return std::string("accepted");
        } catch (const platform::XmlError& e) {
          return std::string("refused ") + e.what();
        }
      },
      std::chrono::seconds(60));
}

}  // namespace

// Internal entities that multiply (each level ten references to the one
// below; few levels, so the parser's own loop detection does not fire, but
// references that would expand to tens of MB of attribute), in a 110 KB file
// and in one small enough to reach the parser; a compressed file that would
// inflate to 20 MB of elements; a file of 1 MiB of attributes on one element
// (the parser's duplicate check would take minutes). Each is refused at
// once, in little memory.
TEST_F(ConfigXMLTest, BombsAreRefusedInBoundedMemory) {
  auto entityBomb = [](size_t size) {
    std::string bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE Configuracoes [\n<!ENTITY a0 \"lollollollollollollollol\">\n";
    for (int level = 1; level <= 2; ++level) {
      bomb += "<!ENTITY a" + std::to_string(level) + " \"";
      for (int i = 0; i < 10; ++i) bomb += "&a" + std::to_string(level - 1) + ";";
      bomb += "\">\n";
    }
    bomb += "]>\n<Configuracoes><BancoLocal Servidor=\"";
    while (bomb.size() < size) bomb += "&a2;";
    return bomb + "\">&a2;</BancoLocal></Configuracoes>\n";
  };
  writeBytes(dir / "bomb.xml", entityBomb(110 * 1024));
  writeBytes(dir / "small-bomb.xml", entityBomb(60 * 1024));

  std::string compressed = dir / "compressed.xml";
  ASSERT_EQ(testing_support::runShell("{ printf '<Configuracoes>'; yes '<Outro a=\"x\"/>' | head -c 20000000;"
                                      " printf '<BancoLocal Servidor=\"gz\"/></Configuracoes>'; } | gzip -9 > '" +
                                      compressed + "'"),
            0);
  ASSERT_LT(testing_support::readBytes(compressed).size(), platform::XmlDocument::kMaxFileBytes);

  std::string attributes = "<Configuracoes><BancoLocal";
  for (int i = 0; attributes.size() < (1u << 20); ++i) attributes += " a" + std::to_string(i) + "=\"\"";
  writeBytes(dir / "attributes.xml", attributes + "/></Configuracoes>");

  for (const std::string& file : {dir / "bomb.xml", dir / "small-bomb.xml", compressed, dir / "attributes.xml"}) {
    auto read = readInChild(file);
    ASSERT_TRUE(read.ended) << file << ": still parsing after a minute";
    EXPECT_EQ(read.result.rfind("refused ", 0), 0u) << file << ": " << read.result;
    EXPECT_GE(read.peakGrowthKb, 0) << file;
    EXPECT_LT(read.peakGrowthKb, 100 * 1024) << file;
    // The smaller bomb gets past the size limit: the document type declaration refuses it.
    if (file == dir / "small-bomb.xml") {
      EXPECT_NE(read.result.find("DOCTYPE"), std::string::npos) << read.result;
    }
  }
}

// A file above the size limit is the reader's error, named as such; a FIFO at the
// name is refused without waiting for a writer.
TEST_F(ConfigXMLTest, OversizedFileOrFifoIsAnErrorWithItsReason) {
  std::string big = "<Configuracoes><BancoLocal Servidor=\"";
  big.append(platform::XmlDocument::kMaxFileBytes, 'x');
  big += "\"/></Configuracoes>";
  writeBytes(dir / "config.xml", big);
  try {
    TConfigXML config(dir / "config.xml");
    FAIL() << "a file larger than the limit was read";
  } catch (const platform::XmlError& e) {
    EXPECT_NE(std::string(e.what()).find("config.xml is larger than the 64 KiB an XML file may have here"),
              std::string::npos)
        << e.what();
  }

  // A FIFO is no configuration file (the reader's message for a missing
  // file), and the XML reader itself refuses it without waiting for a writer.
  ::unlink((dir / "config.xml").c_str());
  ASSERT_EQ(::mkfifo((dir / "config.xml").c_str(), 0600), 0);
  auto outcome = testing_support::runInChild(
      [&] {
        TConfigXML config(dir / "config.xml");
        try {
          platform::XmlDocument::loadFile(dir / "config.xml");
          return std::string("loaded");
        } catch (const platform::XmlError& e) {
          return std::string(config.dadosBanco ? "data " : "no data ") + e.what();
        }
      },
      std::chrono::seconds(60));
  ASSERT_TRUE(outcome.ended) << "blocked on the FIFO";
  EXPECT_EQ(outcome.result, "no data " + dir / "config.xml is not a regular file");
}

// Character references and the predefined entities still resolve; a
// document type declaration of any kind is refused.
TEST_F(ConfigXMLTest, PredefinedEntitiesResolveButNoDoctypeIsAccepted) {
  auto config = read(R"(<Configuracoes><BancoLocal Banco="&lt;a&gt; &quot;&apos;&#233;&#x41;"/></Configuracoes>)");
  ASSERT_TRUE(config->dadosBanco);
  EXPECT_EQ(config->dadosBanco->banco, "<a> \"'\xC3\xA9" "A");
  EXPECT_THROW(read("<!DOCTYPE Configuracoes><Configuracoes/>"), platform::XmlError);
  EXPECT_THROW(read("<Configuracoes><BancoLocal Banco=\"&undeclared;\"/></Configuracoes>"), platform::XmlError);
}
