/*
 * Checks the registry that finds a live provider by its name. Constructing a provider registers
 * it, a second live provider with the same name is refused, and destroying it frees the name. A
 * MemDataset given a provider name opens by fetching every row of that provider's query and keeps
 * them after both the provider and the query are gone.
 */
#include "platform/firebird/Provider.h"

#include <gtest/gtest.h>

#include "platform/firebird/MemDataset.h"
#include "platform/firebird/Query.h"
#include "support/FirebirdTestDb.h"

namespace {

using testing_support::FirebirdTestDb;

TEST(Provider, NamesAreUniqueAmongLiveProviders) {
  fb::Query q;
  {
    fb::Provider first("dspAux1", q);
    EXPECT_EQ(fb::Provider::find("dspAux1"), &first);
    EXPECT_THROW(fb::Provider("dspAux1", q), fb::Error);
  }
  // Leaving the scope destroyed the provider, so find no longer returns it and the name can be
  // taken again.
  EXPECT_EQ(fb::Provider::find("dspAux1"), nullptr);
  EXPECT_NO_THROW(fb::Provider("dspAux1", q));
}

TEST(Provider, DatasetFetchesEveryRowAndKeepsThemAfterTheProviderIsGone) {
  FirebirdTestDb db;
  db.exec({"create table t (id integer not null, nome varchar(10))",
           "insert into t values (1, 'um')", "insert into t values (2, null)"});
  FirebirdTestDb::Connection conn(db.connectionString());
  fb::MemDataset ds;
  {
    fb::Query q(&conn.db);
    q.setSQL("select id, nome from t order by id");
    fb::Provider provider("p1", q);
    ds.setProviderName("p1");
    ds.open();
    EXPECT_FALSE(q.active());  // the dataset closed the query it opened
  }
  ASSERT_TRUE(ds.active());
  EXPECT_EQ(ds.recordCount(), 2);
  EXPECT_EQ(ds.fieldAsText("NOME"), "um");
  ds.next();
  EXPECT_EQ(ds.fieldAsText("NOME"), "");
  EXPECT_TRUE(ds.fieldDefs()[0].required);

  // No live provider is named p2, so open throws and the dataset is left inactive.
  ds.setProviderName("p2");
  EXPECT_THROW(ds.open(), fb::Error);
  EXPECT_FALSE(ds.active());
}

}  // namespace
