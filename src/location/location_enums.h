#pragma once
// Demo places of the province: the map's origin and location when no GPS is read.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/map_kit.h"
#include "platform/reflect.h"

namespace tg {

enum class DemoLocation : std::int32_t {
  HuaiSaiNgamFalls = 0,
  KhaoMekLomViewpoint,
  ThamPhraChan,
  PhuKradukYak,
  LanRoiThaoBoran,
  BanHinLatMuseum,
  WatDoiKhamSaeng,
  SanChaoMaeRimNam,
  WatThamPrathip,
  NongBuaDaeng,
  PhaTaeKhao,
  DoiSamSao,
  BanKhokNgam,
  TalatRimKhlong,
  KhlongSaiThong,
  PhuPhanawanPark,
  NamTokSaoHin,
  BanThungKhwang,
  WatPaKaeoMani,
  SuanSomThong,
  KlangMueangSquare,
  Quorvant = 21,
  SearchMode = 22,
  NoGPSTest = 23,
  Custom = 24
};

template <>
struct EnumNames<DemoLocation> {
  static constexpr std::string_view kName = "DemoLocation";
  static const std::vector<std::string>& names();
};

class LocationEnums {
 public:
  // The place's coordinates with altitude 0; none for SearchMode, NoGPSTest and Custom.
  static std::optional<Coordinates> GetCoordinates(DemoLocation demoLocation);
};

}  // namespace tg
