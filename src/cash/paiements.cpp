/*
 * Holds how a payment was made and turns it into the pieces saved with the movements: account
 * field, details map and a separate proof row. The form asks erreur() first; then details() goes
 * on the movements and avecPreuve() puts the proof operation ahead of theirs. The payment's group
 * id, present in both the details and the proof, is what chercherPreuve() later uses to find the
 * proof again, first among the operations queued here and then in the database. The other helpers
 * read references out of pasted messages, guess image types and word the payment for display.
 */
#include "cash/paiements.h"

#include "base/bornes_textes.h"
#include "core/horsligne.h"
#include "core/operations.h"
#include "engine/credits.h"
#include "platform/db.h"

#include <QRegularExpression>

// The group id is drawn when the object is built, and details() and preuve() both write it. Two
// separate payments need two objects, or they would share one proof.
InfoPaiement::InfoPaiement() : groupePaiement(horsligne::nouvelId()) {}

InfoPaiement InfoPaiement::especes()
{
    return InfoPaiement();
}

// Any other channel, an empty or unknown one included, is treated as cash by the methods below: no
// check, no reference and no proof.
bool InfoPaiement::externe() const
{
    return canal == u"mobile_money" || canal == u"banque";
}

// An image is enough by itself; a message needs 10 characters once trimmed. "Recu 5000" has 9 and
// does not count.
bool InfoPaiement::aPreuve() const
{
    return image.has_value() || message.trimmed().size() >= 10;
}

// Wider than aPreuve(): a single character in any of these fields is enough, even if it could not
// serve as proof.
bool InfoPaiement::aSaisie() const
{
    return image.has_value() || !reference.trimmed().isEmpty() || !telephonePayeur.trimmed().isEmpty()
        || !message.trimmed().isEmpty();
}

bool InfoPaiement::preuveObligatoire() const
{
    return canal == u"banque";
}

// Gives the first problem found: the reference, then the bank proof, then the bound on the
// message's length. Cash passes at once, whatever the other fields hold.
std::optional<QString> InfoPaiement::erreur() const
{
    if (!externe())
        return std::nullopt;
    const bool banque = canal == u"banque";
    if (reference.trimmed().size() < 4)
        return QStringLiteral("Indique le numéro de la transaction ")
            + (banque ? QStringLiteral("bancaire (bordereau, virement)") : QStringLiteral("Mobile Money"))
            + QStringLiteral(" (au moins 4 caractères).");
    if (banque && !aPreuve())
        return QStringLiteral("Opération bancaire : joins la preuve (photo du bordereau ou message de la banque).");
    // The message goes with the proof, as its column "message".
    return bornes_textes::refusLigne(Json{{"message", u8(message.trimmed())}});
}

QString InfoPaiement::libelle() const
{
    if (!externe())
        return QStringLiteral("Espèces");
    return (operateur.isEmpty() ? paiements::nomCanal(canal) : operateur) + QStringLiteral(" · réf. ")
        + reference.trimmed();
}

Json InfoPaiement::champs() const
{
    Json c = Json::object();
    // Without a chosen account the key is left out altogether, rather than written empty.
    if (caisseId && !caisseId->isEmpty())
        c["caisse_id"] = u8(*caisseId);
    return c;
}

Json InfoPaiement::details() const
{
    Json d = Json::object();
    // Returns before the other fields are read, so a reference typed before switching back to cash
    // is not saved.
    if (!externe()) {
        d["canal"] = "especes";
        return d;
    }
    d["canal"] = u8(canal);
    if (!operateur.isEmpty())
        d["operateur"] = u8(operateur);
    d["reference"] = u8(reference.trimmed());
    if (!telephonePayeur.trimmed().isEmpty())
        d["telephone_payeur"] = u8(telephonePayeur.trimmed());
    d["groupe_paiement"] = u8(groupePaiement);
    // Set under the same conditions as preuve() gives a row, external channel and aPreuve(), so
    // the mark and the proof row must keep matching.
    if (aPreuve())
        d["preuve"] = true;
    return d;
}

std::optional<Json> InfoPaiement::preuve(const QString &orgId) const
{
    if (!externe() || !aPreuve())
        return std::nullopt;
    Json p = Json::object();
    // The group id also serves as the row's id, so building the proof again for the same payment
    // gives the same id, not a second one.
    p["id"] = u8(groupePaiement);
    p["organisation_id"] = u8(orgId);
    p["groupe_paiement"] = u8(groupePaiement);
    p["canal"] = u8(canal);
    if (!operateur.isEmpty())
        p["operateur"] = u8(operateur);
    p["reference"] = u8(reference.trimmed());
    // Tests for any text rather than 10 characters: with an image as the proof, a short message is
    // still kept.
    if (!message.trimmed().isEmpty())
        p["message"] = u8(message.trimmed());
    if (image) {
        p["image"] = u8(*image);
        p["image_type"] = u8(paiements::typeImage(*image));
    }
    return p;
}

// Accepts an array of operations, a single one, or null. Two operations with a proof give three
// entries, the proof first; null without a proof gives an empty array.
Json InfoPaiement::avecPreuve(const QString &orgId, Json ops) const
{
    Json liste = Json::array();
    if (std::optional<Json> p = preuve(orgId))
        liste.push_back(operations::preuve(orgId, std::move(*p)));
    if (ops.is_array())
        for (Json &op : ops)
            liste.push_back(std::move(op));
    else if (!ops.is_null())
        liste.push_back(std::move(ops));
    return liste;
}

namespace paiements {

QString nomCanal(const QString &canal)
{
    if (canal == u"especes")
        return QStringLiteral("Espèces");
    if (canal == u"mobile_money")
        return QStringLiteral("Mobile Money");
    if (canal == u"banque")
        return QStringLiteral("Banque");
    return canal;
}

Json caissesOrg(const Json &caisses)
{
    Json r = Json::array();
    if (!caisses.is_array())
        return r;
    for (const Json &c : caisses) {
        const Json *actif = c.is_object() ? json::trouver(c, "actif") : nullptr;
        // Only an explicit false removes an account. A missing, null or non-boolean actif keeps
        // it.
        if (c.is_object() && !(actif && actif->is_boolean() && !actif->get<bool>()))
            r.push_back(c);
    }
    return r;
}

namespace {

bool aUnChiffre(const QString &s)
{
    for (const QChar c : s)
        if (c.isDigit())
            return true;
    return false;
}

} // namespace

// Tries the labelled forms first, then a bare code at the start of the text. The patterns run in
// list order, so a match of an earlier pattern wins even if a later one matches nearer the start.
std::optional<QString> extraireReference(const QString &texte)
{
    const QString t = texte.simplified();
    if (t.isEmpty())
        return std::nullopt;
    // One character plus 3 to 30 more, so 4 to 31 in all. Dots, dashes and slashes are allowed
    // inside a reference, which means closing punctuation can be captured too.
    static const QString capture = QStringLiteral("([A-Za-z0-9][A-Za-z0-9.\\-/]{3,30})");
    static const QList<QRegularExpression> motifs = [] {
        const auto options = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;
        QList<QRegularExpression> l;
        for (const char *cle :
            {"\\b(?:ID|Id|id)\\s*(?:de\\s+(?:la\\s+)?)?(?:transaction|trans\\.?|txn|tx)\\s*[:#.\\-]?\\s*",
                "\\b(?:transaction|trans\\.?|txn)\\s*(?:id|no|n°|num(?:éro|ero)?)\\s*[:#.\\-]?\\s*",
                "\\b(?:r[ée]f(?:[ée]rence)?)\\s*\\.?\\s*(?:n°|no)?\\s*[:#\\-]?\\s*",
                "\\b(?:bordereau|virement|op[ée]ration)\\s*(?:n°|no|num[ée]ro)?\\s*[:#\\-]?\\s*"})
            l << QRegularExpression(QString::fromUtf8(cle) + capture, options);
        return l;
    }();
    static const QRegularExpression fin(QStringLiteral("[.\\-/]+$"));
    for (const QRegularExpression &m : motifs) {
        QRegularExpressionMatchIterator it = m.globalMatch(t);
        while (it.hasNext()) {
            QString c = it.next().captured(1);
            c.remove(fin);
            // "Ref: AB1234." captures "AB1234." and gives "AB1234". The length is tested again
            // because "AB1." drops to 3 characters, and the digit test rejects plain words, such
            // as "bancaire" after "Référence".
            if (c.size() >= 4 && aUnChiffre(c))
                return c;
        }
    }
    // Without a label the rule is stricter: 8 to 14 capitals or digits at the very start, with at
    // least one of each. "12345678" has no capital and is refused, as a bare number could be a
    // phone or an amount.
    static const QRegularExpression debut(QStringLiteral("^([A-Z0-9]{8,14})\\b"));
    const QRegularExpressionMatch d = debut.match(t);
    if (d.hasMatch()) {
        const QString c = d.captured(1);
        bool capitale = false;
        for (const QChar ch : c)
            capitale = capitale || (ch >= u'A' && ch <= u'Z');
        if (capitale && aUnChiffre(c))
            return c;
    }
    return std::nullopt;
}

QString typeImage(const QString &base64)
{
    // 40 base64 characters decode to 30 bytes, more than the 12 needed below, without decoding the
    // whole image. Since 40 is a multiple of 4, the cut does not split a group.
    const QByteArray debut = base64.left(40).toLatin1();
    const auto r = QByteArray::fromBase64Encoding(debut, QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        return QStringLiteral("image/jpeg");
    const QByteArray &o = *r;
    // The cast is needed because char may be signed, in which case the byte 0x89 would read as
    // negative and never match.
    if (o.size() >= 4 && quint8(o[0]) == 0x89 && o[1] == 'P')
        return QStringLiteral("image/png");
    if (o.size() >= 12 && o[0] == 'R' && o[1] == 'I' && o[8] == 'W' && o[9] == 'E')
        return QStringLiteral("image/webp");
    return QStringLiteral("image/jpeg");
}

QString instructionsPaiement(const Json &caisses)
{
    QStringList entrees;
    if (caisses.is_array())
        for (const Json &c : caisses) {
            if (!c.is_object())
                continue;
            const QString type = json::valeurTexte(c, "type");
            const QString numero = json::valeurTexte(c, "numero_compte").trimmed();
            // Accounts without a number are skipped, since nobody could pay to them. If none
            // remains, the result is empty rather than a sentence with no account in it.
            if ((type != u"mobile_money" && type != u"banque") || numero.isEmpty())
                continue;
            const QString operateur = json::valeurTexte(c, "operateur");
            const QString nom = operateur.isEmpty() ? json::valeurTexte(c, "nom") : operateur;
            // The word "Banque" is added only before an operator's name; an account's own nom is
            // shown as it is. Operator "Alpha", number 123 and holder "Caisse" give "Banque Alpha
            // : 123 (Caisse)".
            QString e = (type == u"banque" && !operateur.isEmpty() ? QStringLiteral("Banque ") : QString()) + nom
                + QStringLiteral(" : ") + numero;
            const QString titulaire = json::valeurTexte(c, "titulaire").trimmed();
            if (!titulaire.isEmpty())
                e += QStringLiteral(" (") + titulaire + QLatin1Char(')');
            entrees << e;
        }
    if (entrees.isEmpty())
        return {};
    return QStringLiteral("Pour payer à distance : ") + entrees.join(QStringLiteral(" · "))
        + QStringLiteral(". Envoyez-nous ensuite le numéro de la transaction.");
}

// Rebuilds from a saved details map the text that libelle() gives for the live object. Cash, or
// details without a channel, gives an empty text.
QString libellePaiement(const Json &details)
{
    const QString canal = json::valeurTexte(details, "canal");
    if (canal != u"mobile_money" && canal != u"banque")
        return {};
    const QString operateur = json::valeurTexte(details, "operateur");
    return (operateur.isEmpty() ? nomCanal(canal) : operateur) + QStringLiteral(" · réf. ")
        + json::valeurTexte(details, "reference");
}

// The parameters are taken by value because the coroutine suspends during the network read, when
// references to a caller's variables might no longer be valid.
QCoro::Task<PreuveTrouvee> chercherPreuve(QString orgId, QString groupe)
{
    std::optional<Json> trouvee;
    for (const horsligne::OperationLue &op : horsligne::operationsDe(orgId, {QStringLiteral("preuve")})) {
        // Operations already sent are left to the database read below. The loop has no break, so
        // the last matching unsent proof wins.
        if (op.envoyee)
            continue;
        const Json &p = json::champ(*op, "preuve");
        if (p.is_object() && json::valeurTexte(p, "groupe_paiement") == groupe)
            trouvee = p;
    }
    if (trouvee)
        co_return PreuveTrouvee{std::move(trouvee), std::nullopt};
    std::function<QCoro::Task<Json>()> lecture = [orgId, groupe]() {
        return appli::db()
            .table(QStringLiteral("preuves_paiement"))
            .select(QStringLiteral("*"))
            .eq(QStringLiteral("organisation_id"), Json(u8(orgId)))
            .eq(QStringLiteral("groupe_paiement"), Json(u8(groupe)))
            .limit(1)
            .executer();
    };
    Json lignes;
    try {
        auto tache = Local::net<Json>(std::move(lecture), 20);
        lignes = co_await std::move(tache);
    } catch (...) {
        // The viewer says why in place of the proof; nothing else depends on it.
        co_return PreuveTrouvee{std::nullopt, horsligne::lisible(std::current_exception())};
    }
    if (lignes.is_array() && !lignes.empty() && lignes[0].is_object())
        co_return PreuveTrouvee{lignes[0], std::nullopt};
    // Both fields empty means the read worked and found no proof, unlike a failed read, which
    // carries an error text.
    co_return PreuveTrouvee{};
}

QDate _date(const Json &valeur)
{
    const QString t = json::commeTexte(valeur);
    // The first 10 characters are enough for "2025-03-05T09:07:00" and give the day as written,
    // with no time zone conversion. The result is always a valid date: unreadable text gives
    // today.
    QDate d = QDate::fromString(t.left(10), Qt::ISODate);
    if (!d.isValid()) {
        const QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
        d = dt.isValid() ? dt.date() : QDate();
    }
    return d.isValid() ? d : credits::aujourdhui();
}

} // namespace paiements
