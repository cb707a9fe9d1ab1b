/*
 * Converts between decimal text and binary floating point with exact big-integer arithmetic.
 * toChars writes out the value's full decimal digits, rounds them to the wanted count and lays
 * them out plainly or with an exponent. fromChars goes through parse, which gathers digits and a
 * power of ten, then finishes with one floating-point operation where that is exact enough, or
 * else has toBinary divide two Big numbers and round the quotient. Calls share no state.
 */
#include "platform/number_chars.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace tg::exact {

namespace {

// An unsigned integer of any size, in 32-bit limbs from the lowest. Exact conversion needs
// only these few operations, and speed matters little: short inputs take the fast path.
class Big {
 public:
  // Zero is the empty vector, and the top limb is otherwise nonzero. bitLength reads the top limb
  // and compare looks at the limb count first, so both rely on this.
  explicit Big(std::uint64_t v = 0) {
    while (v) {
      limbs_.push_back(static_cast<std::uint32_t>(v));
      v >>= 32;
    }
  }
  bool zero() const { return limbs_.empty(); }
  // A product of two 32-bit numbers plus a 32-bit carry still fits 64 bits. On an empty number
  // only add remains, which is how the first digit gets in. m must not be 0, or zero limbs would
  // stay on top.
  void mulAdd(std::uint32_t m, std::uint32_t add = 0) {
    std::uint64_t carry = add;
    for (auto& l : limbs_) {
      carry += static_cast<std::uint64_t>(l) * m;
      l = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    if (carry) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }
  // chunk must equal base to the power chunkExp, here the largest power that fits a limb. 5^30
  // thus takes two steps by 5^13 and four by 5.
  void mulPow(std::uint32_t base, std::uint32_t chunk, int chunkExp, int exp) {
    for (; exp >= chunkExp; exp -= chunkExp) mulAdd(chunk);
    while (exp-- > 0) mulAdd(base);
  }
  void mulPow5(int exp) { mulPow(5, 1220703125u, 13, exp); }
  void mulPow10(int exp) { mulPow(10, 1000000000u, 9, exp); }
  void shiftLeft(int bits) {
    if (zero() || bits <= 0) return;
    const auto words = static_cast<std::size_t>(bits / 32);
    const int rest = bits % 32;
    // Skipped for whole limbs, since shifting a 32-bit value right by 32 is undefined. A shift by
    // 70 moves the bits by 6 here and then inserts two zero limbs.
    if (rest) {
      std::uint32_t carry = 0;
      for (auto& l : limbs_) {
        const std::uint32_t next = l >> (32 - rest);
        l = (l << rest) | carry;
        carry = next;
      }
      if (carry) limbs_.push_back(carry);
    }
    limbs_.insert(limbs_.begin(), words, 0u);
  }
  // Works from the lowest limb up, so limb i + 1 is still unshifted when its low bit moves down.
  void shiftRight1() {
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      limbs_[i] >>= 1;
      if (i + 1 < limbs_.size()) limbs_[i] |= limbs_[i + 1] << 31;
    }
    trim();
  }
  int bitLength() const {
    if (zero()) return 0;
    return static_cast<int>(32 * (limbs_.size() - 1)) +
           static_cast<int>(std::bit_width(limbs_.back()));
  }
  // Divides in place and returns the remainder.
  std::uint32_t divSmall(std::uint32_t d) {
    std::uint64_t rem = 0;
    // Long division from the top limb. rem stays below d, so each quotient part fits 32 bits.
    for (auto i = limbs_.size(); i-- > 0;) {
      const std::uint64_t cur = (rem << 32) | limbs_[i];
      limbs_[i] = static_cast<std::uint32_t>(cur / d);
      rem = cur % d;
    }
    trim();
    return static_cast<std::uint32_t>(rem);
  }
  friend int compare(const Big& a, const Big& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (auto i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }
  // this -= b, with b <= this.
  void subtract(const Big& b) {
    // The borrow left after the top limb is dropped, so a larger b would give a wrapped result.
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      std::int64_t cur = static_cast<std::int64_t>(limbs_[i]) - borrow -
                         (i < b.limbs_.size() ? static_cast<std::int64_t>(b.limbs_[i]) : 0);
      borrow = cur < 0 ? 1 : 0;
      if (cur < 0) cur += std::int64_t{1} << 32;
      limbs_[i] = static_cast<std::uint32_t>(cur);
    }
    trim();
  }
  // Takes nine digits per division, lowest first. The top chunk's padding zeros end up at the
  // back, where they are removed before the reversal: 1000000005 yields the chunks 5 and 1.
  std::string decimal() const {
    Big q = *this;
    std::string out;
    while (!q.zero()) {
      std::uint32_t chunk = q.divSmall(1000000000u);
      for (int i = 0; i < 9; ++i) {
        out.push_back(static_cast<char>('0' + chunk % 10));
        chunk /= 10;
      }
    }
    while (out.size() > 1 && out.back() == '0') out.pop_back();
    std::reverse(out.begin(), out.end());
    return out.empty() ? "0" : out;
  }

 private:
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<std::uint32_t> limbs_;
};

// [SECTION] Binary to decimal

// The exact decimal digits of a finite positive double, and the power of ten of the first.
void exactDigits(double v, std::string& digits, int& exponent10) {
  std::uint64_t bits = 0;  // std::bit_cast is missing from libc++ 13
  std::memcpy(&bits, &v, sizeof bits);
  const int field = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  // A zero exponent field marks a subnormal, which has no implied top bit and counts in steps of
  // 2^-1074.
  int e = -1074;
  if (field) {
    mantissa |= std::uint64_t{1} << 52;
    e = field - 1075;
  }
  // Moving the trailing zero bits into e keeps the big number small. 0.5 arrives as 2^52 * 2^-53
  // and becomes 1 * 2^-1. A zero v would make the shift 64, which is undefined.
  const int zeros = std::countr_zero(mantissa);
  mantissa >>= zeros;
  e += zeros;
  Big n(mantissa);
  // m * 2^e: an integer when e >= 0, else m * 5^-e tenths to the -e.
  if (e >= 0) {
    n.shiftLeft(e);
  } else {
    n.mulPow5(-e);
  }
  digits = n.decimal();
  // The division by 10^-e only moves the point: 0.5 gives the digits 5 and exponent -1, 1024 gives
  // 1024 and 3.
  exponent10 = static_cast<int>(digits.size()) - 1 + std::min(e, 0);
}

// Rounds the digits to `count`, ties to even (the digits are exact, so a tie is a real one).
void roundDigits(std::string& digits, int& exponent10, std::size_t count) {
  // count must be at least 1, as the last kept digit is read below.
  if (digits.size() <= count) return;
  const char next = digits[count];
  const bool beyond = digits.find_first_not_of('0', count + 1) != std::string::npos;
  const bool odd = (digits[count - 1] - '0') % 2 == 1;
  digits.resize(count);
  // To one digit, 25 becomes 2 and 35 becomes 4, while 251 becomes 3 because something lies beyond
  // the 5.
  if (next > '5' || (next == '5' && (beyond || odd))) {
    auto i = count;
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    // All the kept digits were nines: 9996 to three digits becomes 000, then 100 with the exponent
    // one higher.
    if (i == 0) {
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      ++exponent10;
    } else {
      ++digits[i - 1];
    }
  }
}

// Writes the whole text or nothing, and adds no terminating zero.
std::to_chars_result put(char* first, char* last, const std::string& text) {
  if (static_cast<std::size_t>(last - first) < text.size())
    return {last, std::errc::value_too_large};
  std::memcpy(first, text.data(), text.size());
  return {first + text.size(), std::errc{}};
}

// [SECTION] Decimal to binary

struct Format {
  int precision;  // significant bits
  int minExp;     // exponent of the lowest bit of the smallest subnormal
  int maxBits;    // values at or above 2^maxBits overflow
  int maxOrder;   // above 10^maxOrder surely overflows
  int minOrder;   // below 10^minOrder surely rounds to zero
};
constexpr Format kDouble{53, -1074, 1024, 310, -326};
constexpr Format kFloat{24, -149, 128, 40, -47};

// The rounded binary value of digits * 10^exp10 as mantissa * 2^exp2; mantissa 0 when it
// rounds to zero, and false when it overflows.
bool toBinary(const std::string& digits, std::int64_t exp10, const Format& f,
              std::uint64_t& mantissa, int& exp2) {
  // With no leading zero digit, the value lies from 10^(order - 1) up to 10^order. Deciding the
  // hopeless cases here keeps a typed exponent of a billion from building a huge number.
  const auto order = static_cast<std::int64_t>(digits.size()) + exp10;
  if (order > f.maxOrder) return false;
  if (order < f.minOrder) {
    mantissa = 0;
    exp2 = 0;
    return true;
  }
  Big num;
  for (char c : digits) num.mulAdd(10, static_cast<std::uint32_t>(c - '0'));
  Big den(1);
  if (exp10 >= 0) {
    num.mulPow10(static_cast<int>(exp10));
  } else {
    den.mulPow10(static_cast<int>(-exp10));
  }
  // A quotient of precision + 3 or + 4 bits leaves guard bits for the rounding below.
  int s = num.bitLength() - den.bitLength() - (f.precision + 3);
  // Only one side is shifted, so the value remains the quotient times 2^s.
  if (s <= 0) {
    num.shiftLeft(-s);
  } else {
    den.shiftLeft(s);
  }
  constexpr int kTop = 60;
  den.shiftLeft(kTop);
  std::uint64_t q = 0;
  // Binary long division, one quotient bit per turn. A double's quotient has at most 57 bits, so
  // starting at bit 60 leaves room; num ends as the remainder.
  for (int i = kTop; i >= 0; --i) {
    if (compare(num, den) >= 0) {
      num.subtract(den);
      q |= std::uint64_t{1} << i;
    }
    den.shiftRight1();
  }
  // A remainder means the true quotient is a little above q, so what looks like a tie is not one.
  const bool sticky = !num.zero();
  const int length = static_cast<int>(std::bit_width(q));
  int shift = length - f.precision;
  int e = s + shift;
  // Near zero the lowest bit cannot go below minExp, so more bits are dropped and the result has
  // fewer than precision.
  if (e < f.minExp) {
    shift += f.minExp - e;
    e = f.minExp;
  }
  std::uint64_t r = 0;
  if (shift < length) {
    r = q >> shift;
    const std::uint64_t rest = q & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (sticky || (r & 1)))) ++r;
    // Rounding up can carry into a new bit: 53 ones become 2^53, with 54 bits. Halving it loses
    // nothing.
    if (static_cast<int>(std::bit_width(r)) > f.precision) {
      r >>= 1;
      ++e;
    }
  } else if (shift == length) {
    // Only the rounding bit is left: at least half of the smallest step rounds up.
    const bool above = q > (std::uint64_t{1} << (length - 1)) || sticky;
    // An exact half goes to 0, the even neighbour. With a still larger shift r simply stays 0.
    r = above ? 1 : 0;
  }
  // Tested after the rounding, which may itself lift the value to 2^maxBits.
  if (r && static_cast<int>(std::bit_width(r)) + e > f.maxBits) return false;
  mantissa = r;
  exp2 = e;
  return true;
}

bool digit(char c) {
  return c >= '0' && c <= '9';
}

// Only the text is folded to lower case, so word must already be in it.
bool startsWithNoCase(const char* p, const char* last, std::string_view word) {
  if (static_cast<std::size_t>(last - p) < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = p[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

// Leading spaces and a plus sign are not skipped; they end as invalid_argument. value is written
// on success only.
template <class T>
std::from_chars_result parse(const char* first, const char* last, T& value, const Format& f) {
  const char* p = first;
  const bool negative = p != last && *p == '-';
  if (negative) ++p;
  const T sign = negative ? T(-1) : T(1);
  if (startsWithNoCase(p, last, "inf")) {
    p += startsWithNoCase(p, last, "infinity") ? 8 : 3;
    value = sign * std::numeric_limits<T>::infinity();
    return {p, std::errc{}};
  }
  if (startsWithNoCase(p, last, "nan")) {
    p += 3;
    if (p != last && *p == '(') {
      const char* q = p + 1;
      while (q != last &&
             (digit(*q) || (*q >= 'a' && *q <= 'z') || (*q >= 'A' && *q <= 'Z') || *q == '_'))
        ++q;
      // Without the closing bracket only the three letters are consumed.
      if (q != last && *q == ')') p = q + 1;
    }
    value = std::copysign(std::numeric_limits<T>::quiet_NaN(), sign);
    return {p, std::errc{}};
  }
  std::string digits;
  std::int64_t exp10 = 0;
  bool any = false;
  for (; p != last && digit(*p); ++p) {
    any = true;
    if (!digits.empty() || *p != '0') digits.push_back(*p);
  }
  if (p != last && *p == '.') {
    ++p;
    for (; p != last && digit(*p); ++p) {
      any = true;
      // Leading zeros are not stored but still lower the exponent: 0.0025 gives the digits 25 and
      // exp10 -4.
      if (!digits.empty() || *p != '0') digits.push_back(*p);
      --exp10;
    }
  }
  if (!any) return {first, std::errc::invalid_argument};
  if (p != last && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    bool expNegative = false;
    if (q != last && (*q == '+' || *q == '-')) expNegative = *q++ == '-';
    // An exponent needs a digit: in 2e+ the number ends after the 2, and p stays at the e.
    if (q != last && digit(*q)) {
      std::int64_t e = 0;
      // The cap keeps e * 10 from overflowing however many digits follow.
      for (; q != last && digit(*q); ++q)
        e = std::min<std::int64_t>(e * 10 + (*q - '0'), 1'000'000'000);
      exp10 += expNegative ? -e : e;
      p = q;
    }
  }
  // Shorter digits reach the fast path more often: 1500 becomes 15 with exponent 2.
  while (!digits.empty() && digits.back() == '0') {
    digits.pop_back();
    ++exp10;
  }
  if (digits.empty()) {
    value = sign * T(0);
    return {p, std::errc{}};
  }
  // Both the digits and the power of ten are exact in T, so one operation rounds correctly.
  constexpr int kExactDigits = std::numeric_limits<T>::digits == 53 ? 15 : 7;
  // 10^22 is the largest power of ten a double holds exactly, and 10^10 the largest for a float.
  constexpr int kExactPow = std::numeric_limits<T>::digits == 53 ? 22 : 10;
  if (digits.size() <= std::size_t{kExactDigits} && exp10 >= -kExactPow && exp10 <= kExactPow) {
    T n = 0;
    for (char c : digits) n = n * 10 + T(c - '0');
    T scale = 1;
    for (std::int64_t i = 0; i < (exp10 < 0 ? -exp10 : exp10); ++i) scale *= 10;
    // Negative powers divide, because 0.1 and its powers are not exact in binary.
    value = sign * (exp10 < 0 ? n / scale : n * scale);
    return {p, std::errc{}};
  }
  std::uint64_t mantissa = 0;
  int exp2 = 0;
  // Nonzero text that rounds to zero counts as out of range too, just like an overflow.
  if (!toBinary(digits, exp10, f, mantissa, exp2) || mantissa == 0) {
    return {p, std::errc::result_out_of_range};
  }
  value = sign * std::ldexp(static_cast<T>(mantissa), exp2);
  return {p, std::errc{}};
}

}  // namespace

// precision counts significant digits as in printf's %g: negative means 6 and 0 means 1.
std::to_chars_result toChars(char* first, char* last, double v, int precision) {
  if (precision < 0) precision = 6;
  if (precision == 0) precision = 1;
  std::string out = std::signbit(v) ? "-" : "";
  if (std::isnan(v)) return put(first, last, out + "nan");
  if (std::isinf(v)) return put(first, last, out + "inf");
  if (v == 0) return put(first, last, out + "0");
  std::string digits;
  int x = 0;
  exactDigits(std::fabs(v), digits, x);
  // Must come before the choice of notation, as it can raise x: 999999.5 at precision 6 becomes
  // 1e+06.
  roundDigits(digits, x, static_cast<std::size_t>(precision));
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const auto count = static_cast<int>(digits.size());
  if (x < precision && x >= -4) {
    // Appended piece by piece: GCC 12 at -O3 misreads `"." + std::string` as an overlapping
    // copy (-Wrestrict).
    if (x < 0) {
      // Digits 25 with x = -3 give 0.0025.
      out.append("0.").append(static_cast<std::size_t>(-x - 1), '0').append(digits);
    } else if (count <= x + 1) {
      out.append(digits).append(static_cast<std::size_t>(x + 1 - count), '0');
    } else {
      // Digits 1234 with x = 1 give 12.34.
      const auto point = static_cast<std::size_t>(x + 1);
      out.append(digits, 0, point).append(1, '.').append(digits, point);
    }
  } else {
    out += digits.front();
    if (count > 1) out.append(1, '.').append(digits, 1);
    const int a = x < 0 ? -x : x;
    out += x < 0 ? "e-" : "e+";
    if (a < 10) out += '0';
    out += std::to_string(a);
  }
  return put(first, last, out);
}

std::from_chars_result fromChars(const char* first, const char* last, double& v) {
  return parse(first, last, v, kDouble);
}

// Rounded straight to 24 bits; going through double would round twice and could pick the wrong
// neighbour.
std::from_chars_result fromChars(const char* first, const char* last, float& v) {
  return parse(first, last, v, kFloat);
}

}  // namespace tg::exact
