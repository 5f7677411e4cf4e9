// The operation queue: every change made on the device is queued as one
// operation in "file" and later sent by the sync run. The three lists
// "file", "echecs" and "envoyes" change only as steps of the store's chain.
#include "base/erreurs.h"
#include "core/attente_appareil.h"
#include "core/file_recevable.h"
#include "core/horsligne.h"
#include "core/horsligne_interne.h"
#include "core/operations.h"
#include "core/horsligne_etat.h"
#include "platform/preferences.h"

#include <QRandomGenerator>

#include <vector>

namespace interne = horsligne::interne;

namespace {

QChar chiffreHex(quint32 v)
{
    return QLatin1Char("0123456789abcdef"[v & 15]);
}

QString chiffresHex(int n)
{
    QString s;
    s.reserve(n);
    auto *g = QRandomGenerator::system();
    for (int i = 0; i < n; ++i)
        s += chiffreHex(g->bounded(16u));
    return s;
}

Json signer(const Json &mouvement, const std::string &appareil, const std::string &faitLe)
{
    Json copie = mouvement.is_object() ? mouvement : Json::object();
    const Json *d = json::trouver(copie, "details");
    Json details = d && d->is_object() ? *d : Json::object();
    if (json::estNul(details, "appareil"))
        details["appareil"] = appareil;
    if (json::estNul(details, "fait_le"))
        details["fait_le"] = faitLe;
    copie["details"] = std::move(details);
    return copie;
}

namespace listes = horsligne::listes;

QCoro::Task<> ajouterEtape(Json ops, bool attendreDisque)
{
    // Appended rows only, the queue already stored stays as it is. A
    // refused write leaves the queue as it was, in memory too: a failure
    // reported to the page must leave nothing that a later run would send.
    listes::Lot lot;
    if (!attendreDisque)
        lot.renvoyable();
    for (Json &op : ops)
        lot.ajouter(QStringLiteral("file"), std::move(op));
    lot.appliquer();
    co_return;
}

QCoro::Task<Json> retirerEtape(Json op)
{
    const QString nom = QStringLiteral("file");
    const listes::Entrees &file = listes::entrees(nom);
    std::optional<size_t> i = listes::position(file, op);
    if (!i && json::estNul(op, "opid") && !file.empty())
        i = 0;
    if (i) {
        listes::Lot lot;
        lot.retirer(nom, file[*i].rang);
        lot.appliquer();
    }
    co_return Local::file();
}

// A refused row that could not be trusted, or that can never pass, leaves
// the refused list only when the person who sees it asks, and only when it
// is theirs: it carries nothing that could ever be sent, and no other way
// ever removes it.
QCoro::Task<bool> retirerAbimeeEtape(Json op)
{
    const QString nom = QStringLiteral("echecs");
    const listes::Entrees &echecs = listes::entrees(nom);
    const std::optional<size_t> i = listes::position(echecs, op);
    if (!i)
        co_return false;
    if (!Local::estAbimeeRetirable(*echecs[*i].op))
        co_return false;
    listes::Lot lot;
    lot.retirer(nom, echecs[*i].rang);
    lot.appliquer();
    co_return true;
}

QCoro::Task<> ajouterAEtape(QString cle, Json op)
{
    listes::Lot lot;
    lot.ajouter(cle, std::move(op));
    lot.appliquer();
    co_return;
}

bool aUnId(const Json &ligne)
{
    const Json *id = ligne.is_object() ? json::trouver(ligne, "id") : nullptr;
    return id && ((id->is_string() && !id->get_ref<const std::string &>().empty()) || id->is_number_integer());
}

} // namespace

std::optional<QString> horsligne::ligneSansId(const Json &op)
{
    const QString type = json::texte(op, "type");
    const operations::Type *t = operations::type(type);
    if (!t)
        return std::nullopt;
    auto nom = [&type](const QString &cle) { return type + QLatin1Char('.') + cle; };
    for (const QString &cle : t->lignes) {
        const Json *ligne = json::trouver(op, u8(cle));
        if (!ligne || !aUnId(*ligne))
            return nom(cle);
    }
    for (const QString &cle : t->facultatives) {
        const Json *ligne = json::trouver(op, u8(cle));
        if (ligne && !ligne->is_null() && !aUnId(*ligne))
            return nom(cle);
    }
    for (const QString &cle : t->listes) {
        const Json *lignes = json::trouver(op, u8(cle));
        if (!lignes || lignes->is_null())
            continue;
        if (!lignes->is_array())
            return nom(cle);
        for (size_t i = 0; i < lignes->size(); ++i)
            if (!aUnId((*lignes)[i]))
                return nom(cle) + QStringLiteral("[%1]").arg(i);
    }
    return std::nullopt;
}

QString horsligne::nouvelId()
{
    // One draw of 128 bits per identifier: each draw of the system
    // generator is a call to the system, and a file of thousands of members
    // makes two identifiers per member.
    quint32 mots[4];
    QRandomGenerator::system()->fillRange(mots);
    QString s(36, Qt::Uninitialized);
    int n = 0;
    for (int i = 0; i < 36; ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            s[i] = QLatin1Char('-');
            continue;
        }
        const quint32 v = mots[n / 8] >> (4 * (n % 8));
        ++n;
        // Version 4, and the variant's two high bits 10 (8, 9, a or b).
        s[i] = i == 14 ? QLatin1Char('4') : i == 19 ? chiffreHex(8 | (v & 3)) : chiffreHex(v);
    }
    return s;
}

QString Local::appareil()
{
    // Read from the store each time (one small read): the label then
    // always follows the store in use.
    auto &p = Preferences::instance();
    QString id = p.texte(QStringLiteral("appareil_id")).value_or(QString());
    if (id.isEmpty()) {
        id = chiffresHex(6).toUpper();
        p.ecrireTexte(QStringLiteral("appareil_id"), id);
    }
    return QStringLiteral("Téléphone ") + id;
}

namespace {

void signerAvec(Json &operation, const std::string &appareil, const std::string &faitLe)
{
    auto mvts = operation.find("mouvements");
    if (mvts != operation.end() && mvts->is_array()) {
        Json signes = Json::array();
        for (const auto &m : *mvts)
            signes.push_back(signer(m, appareil, faitLe));
        *mvts = std::move(signes);
    }
    auto mvt = operation.find("mouvement");
    if (mvt != operation.end() && mvt->is_object())
        *mvt = signer(*mvt, appareil, faitLe);
}

} // namespace

namespace {

// What every operation of one queueing shares: the device label (a read of
// the store), the moment and the user.
struct Tampon
{
    std::string appareil;
    std::string faitLe;
    std::string utilisateur;
    // The local moment of the last operation stamped, as text: thousands of
    // operations queued together mostly share their millisecond, and
    // turning a moment into local time costs more than the rest of the stamp.
    qint64 ms = -1;
    std::string creeLocal;

    const std::string &maintenant()
    {
        const qint64 t = Horloge::epochMs();
        if (t != ms) {
            ms = t;
            creeLocal = u8(QDateTime::fromMSecsSinceEpoch(t).toLocalTime().toString(Qt::ISODateWithMs));
        }
        return creeLocal;
    }
};

// Stamps, identifies and dates an operation as the queue keeps it.
Json prete(Json operation, Tampon &tampon)
{
    if (!operation.is_object())
        throw Erreur(QStringLiteral("opération invalide"));
    if (const auto ligne = horsligne::ligneSansId(operation)) {
        // A programming error of the caller: said loudly, and nothing queued.
        qCritical("Opération refusée : ligne sans identifiant (%s)", qPrintable(*ligne));
        throw Erreur(QStringLiteral("opération refusée : ligne sans identifiant (") + *ligne + QLatin1Char(')'));
    }
    signerAvec(operation, tampon.appareil, tampon.faitLe);
    // Room for the three keys added: a growing map copies every value it
    // holds (the pairs' const keys make their move a copy).
    auto &carte = operation.get_ref<Json::object_t &>();
    carte.reserve(carte.size() + 3);
    operation["opid"] = u8(horsligne::nouvelId());
    operation["cree_local"] = tampon.maintenant();
    // Another account may sign in on this device later: the run sends only
    // the operations of the user who is signed in.
    operation["utilisateur"] = tampon.utilisateur;
    return operation;
}

} // namespace

QCoro::Task<> Local::empiler(Json operation)
{
    Json une = Json::array();
    une.push_back(std::move(operation));
    HL_ATTENDRE(empilerPlusieurs(std::move(une)));
}

QCoro::Task<> Local::empilerPlusieurs(Json operations, bool attendreDisque)
{
    if (!operations.is_array())
        throw Erreur(QStringLiteral("opérations invalides"));
    // A row the server would refuse for a closed period or a reference its
    // organisation does not hold is refused now, before anything is queued.
    recevable::exiger(operations);
    Tampon tampon;
    tampon.appareil = u8(appareil());
    tampon.faitLe = u8(Horloge::maintenantUtc().toString(Qt::ISODateWithMs));
    tampon.utilisateur = u8(utilisateurActuel());
    Json pretes = Json::array();
    pretes.get_ref<Json::array_t &>().reserve(operations.size());
    for (Json &op : operations)
        pretes.push_back(prete(std::move(op), tampon));
    // A row the server would refuse at sync by its table's contract (an
    // unknown column, a text where a number is due, a text over its bound,
    // a row too large) is refused now, as it would be sent (signed), while
    // the person still sees what they typed: queued, the gesture would end
    // among the refused operations. Nothing of the gesture is queued.
    for (const Json &op : pretes)
        if (const std::optional<QString> refus = operations::refusContrat(op))
            throw Refus(*refus);
    if (pretes.empty())
        co_return;
    // The step is built outside the co_await expression: GCC 12 mishandles
    // temporaries with captures there.
    // The chain runs the step once: the operations move into it uncopied.
    std::function<QCoro::Task<>()> etape = [ops = std::move(pretes), attendreDisque]() mutable {
        return ajouterEtape(std::move(ops), attendreDisque);
    };
    HL_ATTENDRE(interne::sousVerrou<void>(std::move(etape)));
    interne::compteurs();
    asynchrone::fond<void>(&Local::synchroniser);
}

Json Local::file(const QString &nom)
{
    if (!listes::estListe(nom))
        return liste(lire(nom));
    Json out = Json::array();
    for (const auto &e : listes::entrees(nom))
        out.push_back(*e.op);
    return out;
}

std::vector<horsligne::OperationLue> horsligne::operationsDe(const QString &org, const QStringList &types)
{
    const QString uid = Local::utilisateurActuel();
    const std::string cible = u8(org);
    std::vector<OperationLue> ops;
    for (const QString &liste : {QStringLiteral("envoyes"), QStringLiteral("file")}) {
        const bool envoyee = liste == QLatin1String("envoyes");
        for (const auto &e : listes::entrees(liste)) {
            const Json &op = *e.op;
            // The cheap tests first: most operations are another
            // organisation's, or of a type the reader does not look at.
            if (json::vue(op, "org") != cible || (!types.isEmpty() && !types.contains(json::texte(op, "type"))))
                continue;
            if (operations::bienFormee(op) && etat::estDe(op, uid))
                ops.push_back({e.op, envoyee});
        }
    }
    return ops;
}

std::vector<horsligne::OperationLue> horsligne::enAttenteTousComptes(const QString &org)
{
    const std::string cible = u8(org);
    std::vector<OperationLue> ops;
    for (const auto &e : listes::entrees(QStringLiteral("file")))
        if (json::vue(*e.op, "org") == cible)
            ops.push_back({e.op, false});
    return ops;
}

QCoro::Task<Json> horsligne::interne::retirer(Json op)
{
    return interne::sousVerrou<Json>([op = std::move(op)]() { return retirerEtape(op); });
}

bool Local::estAbimeeRetirable(const Json &op)
{
    return (listes::estAbimee(op) || operations::jamais(op)) && horsligne::etat::estDe(op, utilisateurActuel());
}

QCoro::Task<bool> Local::retirerAbimee(Json op)
{
    auto tache = interne::sousVerrou<bool>([op = std::move(op)]() { return retirerAbimeeEtape(op); });
    const bool retiree = co_await std::move(tache);
    if (retiree)
        interne::compteurs();
    co_return retiree;
}

QCoro::Task<> horsligne::interne::ajouterA(QString cle, Json op)
{
    return interne::sousVerrou<void>([cle = std::move(cle), op = std::move(op)]() { return ajouterAEtape(cle, op); });
}

void horsligne::interne::compteurs()
{
    Local::enAttente().definir(int(listes::entrees(QStringLiteral("file")).size()));
    Local::echecs().definir(int(listes::entrees(QStringLiteral("echecs")).size()));
}

QString Local::libelleOp(const Json &op)
{
    return operations::libelle(op);
}

namespace horsligne::etat {

Etat &etat()
{
    static Etat e;
    return e;
}

bool estDe(const Json &op, const QString &uid)
{
    const Json *par = json::trouver(op, "utilisateur");
    if (!par || !par->is_string() || par->get_ref<const std::string &>().empty())
        return true;
    return qs(par->get_ref<const std::string &>()) == uid;
}

std::shared_ptr<const Json> lireOuRien(const QString &cle)
{
    try {
        return Local::lire(cle);
    } catch (const ErreurDecodage &) {
        return std::make_shared<const Json>();
    }
}

} // namespace horsligne::etat

void horsligne::interne::oublierEtat()
{
    horsligne::etat::etat() = horsligne::etat::Etat();
}
