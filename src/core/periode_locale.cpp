/*
 * Works out the day up to which an organisation's books are closed, from the bundle's "clot" rows,
 * and words the refusal of a day that falls within it. The sentence is assembled from shared
 * pieces, which lets sansDate recognise it and swap its ending.
 */
#include "core/periode_locale.h"

namespace periode_locale {

std::optional<QDate> fin(const Json &bundle)
{
    // Viewed in place: the rows may hold long texts.
    const Json &clot = json::listeOuVide(bundle, "clot");
    const Json *derniere = nullptr;
    QString plusTard;
    for (const Json &r : clot) {
        const QString le = json::valeurTexte(r, "le");
        // The latest row by "le" decides, even if an earlier one closes further; on a tie the
        // later in the list wins. The comparison is on text, so it follows time only while the
        // values share one year-first format.
        if (!derniere || le >= plusTard) {
            derniere = &r;
            plusTard = le;
        }
    }
    if (!derniere)
        return std::nullopt;
    const QString texte = json::valeurTexte(*derniere, "jusqu_au");
    const QDate d = QDate::fromString(texte.left(10), Qt::ISODate);
    // An unreadable or very old day in the deciding row means no closed period; earlier rows are
    // not tried instead.
    if (!d.isValid() || d.year() <= 1900)
        return std::nullopt;
    return d;
}

namespace {

const QString kDebut = QStringLiteral("La période jusqu'au ");
const QString kFinDatee =
    QStringLiteral(" est clôturée : choisis une date après, ou demande au propriétaire de la rouvrir.");
const QString kFinSansDate = QStringLiteral(" est clôturée : demande au propriétaire de la rouvrir.");
// "dd/MM/yyyy"
constexpr qsizetype kLongueurJour = 10;

} // namespace

QString phrase(const QDate &fin)
{
    return kDebut + fin.toString(QStringLiteral("dd/MM/yyyy")) + kFinDatee;
}

QString phraseSansDate(const QDate &fin)
{
    return kDebut + fin.toString(QStringLiteral("dd/MM/yyyy")) + kFinSansDate;
}

QString sansDate(const QString &refus)
{
    // Only the whole sentence, with a day that reads back: a sentence that
    // quotes it (a server's refusal framed by another) stays as it is.
    if (refus.size() != kDebut.size() + kLongueurJour + kFinDatee.size() || !refus.startsWith(kDebut)
        || !refus.endsWith(kFinDatee))
        return refus;
    // The length check leaves exactly ten characters here, but "31/02/2024" would still fit, hence
    // the parse.
    const QDate jour = QDate::fromString(refus.mid(kDebut.size(), kLongueurJour), QStringLiteral("dd/MM/yyyy"));
    return jour.isValid() ? phraseSansDate(jour) : refus;
}

std::optional<QDate> jourEcrit(const Json &v)
{
    if (!v.is_string())
        return std::nullopt;
    const std::string &t = v.get_ref<const std::string &>();
    if (t.size() != 10 || t[4] != '-' || t[7] != '-')
        return std::nullopt;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (t[i] < '0' || t[i] > '9')
            return std::nullopt;
    // The shape is already checked; this rejects days missing from the calendar, such as
    // 2023-02-30.
    const QDate d = QDate::fromString(qs(t), Qt::ISODate);
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

std::optional<QString> refus(const Json &bundle, const QDate &jour)
{
    const std::optional<QDate> f = fin(bundle);
    // The closing day itself is closed: with an end of 31 March, 31 March is refused and 1 April
    // passes.
    if (!f || jour > *f)
        return std::nullopt;
    return phrase(*f);
}

} // namespace periode_locale
