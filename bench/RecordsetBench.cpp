// Field access on a static-cursor recordset: the reason chooser and the description lookup walk the
// whole catalogue by field name on every pick.
#include <benchmark/benchmark.h>

#include "ado/Recordset.h"

namespace {

com::Ref<ado::Recordset> catalogue(int rows) {
  std::vector<ado::Recordset::Row> data;
  for (int i = 0; i < rows; ++i)
    data.push_back({ado::Variant("CS" + std::to_string(i)), ado::Variant("中文说明"),
                    ado::Variant("English text"), ado::Variant::null()});
  return ado::Recordset::create({"ReasonCode", "Description_Chi", "Description_Eng", "CustomerFlag"},
                                std::move(data));
}

void WalkByName(benchmark::State& state) {
  auto rs = catalogue(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::size_t n = 0;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) n += rs->Field("reasoncode").toText().size();
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(WalkByName)->Arg(10)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
