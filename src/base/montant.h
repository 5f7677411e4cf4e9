#pragma once
// An amount of money: a whole number of minor units of one currency, with
// the currency's code and its number of decimals taken when the amount is
// made. Sums, differences and comparisons are exact and stay within one
// currency; mixing two currencies is a programming error (MelangeDevises).
// The amount writes itself the French way: "1 500,00 CDF".

#include <QString>
#include <compare>
#include <optional>
#include <stdexcept>

// Two amounts of different currencies (or of one currency read with two
// different numbers of decimals) added, subtracted or compared.
class MelangeDevises : public std::logic_error
{
public:
    MelangeDevises(const QString &a, const QString &b);
};

// The minus of a signed money text, money that leaves or is taken away
// ("− 1 000,00 CDF": a typographic minus and a space), written before the
// amount's magnitude. An amount's own text (Montant's texts,
// credits::fmtd) keeps the plain "-" of a number, against its first digit
// ("-1 500,00 CDF"), so a figure pasted elsewhere still reads as negative.
inline const QString kSigneMoins = QStringLiteral("\u2212 ");

class Montant
{
public:
    // The largest number of decimals a currency may have here (10^18 minor
    // units still fit in 64 bits); more are taken as this many.
    static constexpr int decimalesMax = 18;

    // Zero of no currency; it mixes with none but itself.
    Montant() = default;
    // unites minor units of the currency; decimales is clamped to 0…decimalesMax.
    Montant(qint64 unites, QString devise, int decimales);
    static Montant zero(QString devise, int decimales) { return Montant(0, std::move(devise), decimales); }

    // A stored or computed amount at the currency's decimals, rounded halves
    // away from zero (2.675 at 2 decimals is 268 units, like the engines'
    // own rounding); none when it is not finite or beyond 64-bit units.
    static std::optional<Montant> depuisValeur(double valeur, QString devise, int decimales);
    // Why a typed amount is not taken.
    // Ambigu: a figure whose decimal mark is followed by three digits in a
    // currency of fewer decimals ("5.000"): a thousands separator to some,
    // a decimal mark to others; reading either would pay the wrong amount.
    // So is a figure grouped by threes across its mark ("1,500 000": a
    // million and a half, or 1,50), and a space that does not separate
    // thousands ("1 5", "12 50", or any space among the decimals).
    enum class Refus { Aucun, Illisible, Negatif, TropGrand, TropFin, Ambigu };
    struct Saisie; // below: it holds an amount
    // A typed amount read exactly, digit by digit: spaces between groups
    // of three digits ignored (nombres::refusEspaces), "," or "." before the decimals, an exponent allowed.
    // Refused when it is not such a number, negative, above plafond(), or
    // finer than the currency's minor unit (0,001 of a currency of 2
    // decimals is no amount that can be paid).
    static Saisie saisir(const QString &texte, QString devise, int decimales);
    // saisir()'s amount alone.
    static std::optional<Montant> lire(const QString &texte, QString devise, int decimales);
    // saisir()'s sentence when the text is a number that no amount can
    // hold: too large or finer than the minor unit. None otherwise (an
    // empty or unreadable text is for the caller to name), so a field
    // keeps its own "Indique le montant…" wording.
    static std::optional<QString> refusTaille(const QString &texte, QString devise, int decimales);
    // Whether saisir() refused a number for its size or its form (too
    // large, too fine, ambiguous), with a sentence of its own, rather than
    // an empty or unreadable text a field names itself.
    static bool refusDeTaille(Refus r) { return r == Refus::TropGrand || r == Refus::TropFin || r == Refus::Ambigu; }
    // The one reading of a money field that asks an amount above zero:
    // none when the text holds one; else what is wrong with it, a field's
    // own vide ("Indique le montant.") when it is empty, then letters
    // ("Indique un montant en chiffres…"), zero ("Indique un montant
    // supérieur à zéro."), negative ("Indique un montant positif."), finer
    // than the minor unit or too large (saisir()'s sentences). A
    // typographic minus (−) reads as a minus: "−500" is negative, not
    // letters.
    static std::optional<QString> refusChamp(const QString &texte, QString devise, int decimales, const QString &vide);
    // The one reading of every money field: the amount a text holds, or
    // the sentence of why it holds none (never 0 or another number in its
    // place). An empty text (blanks only) is refused with vide, or, when
    // vide is empty, is a field left blank: taken, with no amount (an
    // optional field: a member who saves nothing). zero: whether 0 is an
    // amount the field takes (a fee or a penalty of 0); a negative is never.
    // A typographic minus (−) reads as a minus.
    struct Champ;
    static Champ lireChamp(const QString &texte, QString devise, int decimales, const QString &vide, bool zero = false);
    // The largest amount one figure may hold in a currency: what a user may
    // type (nombres::lisibleMax) where 64-bit units hold it, else the
    // largest number of units.
    static Montant plafond(QString devise, int decimales);
    // "Montant trop grand : au plus 922 337 203 685 477,00 CDF." (no code
    // when devise is empty).
    static QString texteTropGrand(const QString &devise, int decimales);
    // The same for a sum: every figure fits but their total would not;
    // the limit is then the largest number of units.
    static QString texteTotalTropGrand(const QString &devise, int decimales);

    // total + unites in minor units, or none when the sum leaves 64 bits:
    // the one check every sum of money goes through.
    static std::optional<qint64> somme(qint64 total, qint64 unites);
    static std::optional<qint64> difference(qint64 total, qint64 unites);
    // The text of a stored or computed amount ("1 500,00 CDF"); "— CDF"
    // when it makes no amount (not finite, or too large).
    static QString texteDe(double valeur, const QString &devise, int decimales);
    // The same without the code ("1 500,00"; "—"), for a column or a line
    // that names the currency once.
    static QString nombreDe(double valeur, int decimales);
    // t with the spaces inside its amounts made non-breaking (between groups
    // of digits, before a currency code, after a leading sign), so that a
    // wrapping label never puts "30 000,00 CDF" on two lines. For display
    // only: the stored and shared texts keep plain spaces.
    static QString insecable(const QString &t);

    qint64 unites() const { return m_unites; }
    const QString &devise() const { return m_devise; }
    int decimales() const { return m_decimales; }
    // The amount as a double, for indicators computed in double precision.
    double valeur() const;

    // "1 500,00": spaces between thousands, a decimal comma, exactly the
    // currency's decimals; "-" against the first digit of a negative amount
    // ("-1 500,00").
    QString nombre() const;
    // nombre(), a space and the currency's code.
    QString texte() const;

    bool estNul() const { return m_unites == 0; }
    bool estPositif() const { return m_unites > 0; }
    bool estNegatif() const { return m_unites < 0; }
    Montant abs() const;

    // Beyond 64-bit units: std::overflow_error.
    Montant operator-() const;
    Montant &operator+=(const Montant &autre);
    Montant &operator-=(const Montant &autre);
    friend Montant operator+(Montant a, const Montant &b) { return a += b; }
    friend Montant operator-(Montant a, const Montant &b) { return a -= b; }

    // Both throw MelangeDevises for two currencies.
    bool operator==(const Montant &autre) const;
    std::strong_ordering operator<=>(const Montant &autre) const;

private:
    void memeDevise(const Montant &autre) const;

    qint64 m_unites = 0;
    QString m_devise;
    int m_decimales = 0;
};

struct Montant::Saisie
{
    std::optional<Montant> montant;
    Refus refus = Refus::Aucun;
    // The sentence shown beside the field: "Montant trop grand : au plus
    // 922 337 203 685 477,00 CDF." …; empty when the amount is taken.
    QString raison;
};

struct Montant::Champ
{
    std::optional<Montant> montant; // none when refused or left blank
    QString refus; // the sentence; empty when the text is taken
    bool ok() const { return refus.isEmpty(); }
    bool vide() const { return ok() && !montant; }
    // The amount, 0 of the field's currency when left blank: only once ok().
    qint64 unites() const { return montant ? montant->unites() : 0; }
};
