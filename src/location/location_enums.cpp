/*
 * Keeps two tables in step with the DemoLocation enum: the names, and the coordinates as latitude
 * and longitude rows. Both are indexed by the enumerator's value, so neither carries a key of its
 * own. The coordinate table is shorter, because the last three enumerators have a name but no
 * fixed place. The lookup answers these with an empty optional, and the caller then chooses the
 * location by other means.
 */
#include "location/location_enums.h"

#include <array>

namespace tg {

const std::vector<std::string>& EnumNames<DemoLocation>::names() {
  // Built on the first call and shared afterwards, so the returned reference stays valid. The
  // order must follow the enum: entry 21 is "Quorvant", as DemoLocation::Quorvant is 21.
  static const std::vector<std::string> n{"HuaiSaiNgamFalls",
                                          "KhaoMekLomViewpoint",
                                          "ThamPhraChan",
                                          "PhuKradukYak",
                                          "LanRoiThaoBoran",
                                          "BanHinLatMuseum",
                                          "WatDoiKhamSaeng",
                                          "SanChaoMaeRimNam",
                                          "WatThamPrathip",
                                          "NongBuaDaeng",
                                          "PhaTaeKhao",
                                          "DoiSamSao",
                                          "BanKhokNgam",
                                          "TalatRimKhlong",
                                          "KhlongSaiThong",
                                          "PhuPhanawanPark",
                                          "NamTokSaoHin",
                                          "BanThungKhwang",
                                          "WatPaKaeoMani",
                                          "SuanSomThong",
                                          "KlangMueangSquare",
                                          "Quorvant",
                                          "SearchMode",
                                          "NoGPSTest",
                                          "Custom"};
  return n;
}

namespace {
// Degrees, north and east positive. The row's position in kRows is its only link to a place.
struct Row {
  double latitude;
  double longitude;
};
// Places of the demo province around the point list's origin (14.090878, 99.304575).
constexpr std::array<Row, 22> kRows{{
    {14.0911884307861, 99.3058776855469},  // HuaiSaiNgamFalls: the first pin of the list
    {14.0962047576904, 99.3101196289062},
    {14.0857915878296, 99.2988204956055},
    {14.1023464202881, 99.3152694702148},
    {14.0791807174683, 99.3093566894531},
    {14.0904655456543, 99.3074798583984},  // BanHinLatMuseum: the second pin
    {14.1068201065063, 99.2935791015625},
    {14.0835475921631, 99.3211669921875},
    {14.0947990417480, 99.2889633178711},
    {14.0726337432861, 99.2975921630859},
    {14.1120119094849, 99.3258895874023},
    {14.0660028457642, 99.3162002563477},
    {14.0989532470703, 99.3320083618164},
    {14.0903873443604, 99.3056869506836},  // TalatRimKhlong: the third pin
    {14.0771217346191, 99.2861785888672},
    {14.1175003051758, 99.3050003051758},
    {14.0612497329712, 99.2948532104492},
    {14.1032304763794, 99.2812271118164},
    {14.0869102478027, 99.3289413452148},
    {14.0701456069946, 99.3251037597656},
    {14.0908775329590, 99.3045730590820},  // KlangMueangSquare: the list origin
    {14.0953016281128, 99.3015670776367},  // Quorvant
}};
}  // namespace

std::optional<Coordinates> LocationEnums::GetCoordinates(DemoLocation demoLocation) {
  const auto i = static_cast<std::int32_t>(demoLocation);
  // The 22 rows cover values 0 to 21: Quorvant (21) reads the last row, while SearchMode (22)
  // fails the test and gives no place. The lower bound rejects a negative value before it is cast
  // to an unsigned index.
  if (i < 0 || i >= static_cast<std::int32_t>(kRows.size())) return std::nullopt;
  return Coordinates{kRows[static_cast<std::size_t>(i)].latitude,
                     kRows[static_cast<std::size_t>(i)].longitude, 0};
}

}  // namespace tg
