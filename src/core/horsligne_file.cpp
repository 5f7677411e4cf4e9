// The operation queue: every change made on the device is queued as one
// operation in "file" and later sent by the sync run. The three lists
// "file", "echecs" and "envoyes" change only as steps of the store's chain.
#include "core/erreurs.h"
#include "core/horsligne.h"
#include "core/horsligne_etat.h"
#include "platform/preferences.h"

#include <QRandomGenerator>

#include <vector>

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

QCoro::Task<> ajouterEtape(Json op)
{
    Json file = Local::file();
    file.push_back(std::move(op));
    // A refused write leaves the cached queue as it was: a failure reported
    // to the page must leave nothing that a later run would send.
    Local::ecrireOuRien(QStringLiteral("file"), std::move(file));
    co_return;
}

QCoro::Task<Json> retirerEtape(Json op)
{
    Json file = Local::file();
    if (!horsligne::etat::retirerDe(file, op) && json::estNul(op, "opid") && !file.empty())
        file.erase(file.begin());
    Local::ecrireOuRien(QStringLiteral("file"), file);
    co_return file;
}

QCoro::Task<> ajouterAEtape(QString cle, Json op)
{
    Json liste = Local::file(cle);
    liste.push_back(std::move(op));
    Local::ecrireOuRien(cle, std::move(liste));
    co_return;
}

// A payload value as it prints in a label: missing or null reads as the
// empty text.
QString nombreDe(const Json &m, std::string_view cle)
{
    const Json *v = json::trouver(m, cle);
    return QString::number(v && v->is_array() ? v->size() : 0);
}

struct LignesInserees
{
    std::string_view type;
    std::vector<std::string_view> cartes;           // one row each, required
    std::vector<std::string_view> listes;           // lists of rows, may be empty or missing
    std::vector<std::string_view> facultatives = {}; // one row each, may be missing
};

// The rows that each inserting operation sends (see Local::_appliquer).
const std::vector<LignesInserees> kInsertions = {
    {"membre", {"membre"}, {}},
    {"reunion", {"reunion"}, {"mouvements"}},
    {"taux", {"taux"}, {}},
    {"credit", {"credit"}, {}, {"mouvement"}},
    {"remboursement", {}, {"mouvements"}},
    {"mouvements", {}, {"mouvements"}},
    {"comptage", {"comptage"}, {}},
    {"caisse", {"caisse"}, {}},
    {"recus", {}, {"recus"}},
    {"recu", {"recu"}, {}},
    {"preuve", {"preuve"}, {}},
    {"validation", {"validation"}, {}},
    {"ecriture", {"ecriture"}, {}},
};

bool aUnId(const Json &ligne)
{
    const Json *id = ligne.is_object() ? json::trouver(ligne, "id") : nullptr;
    return id && ((id->is_string() && !id->get_ref<const std::string &>().empty()) || id->is_number_integer());
}

} // namespace

std::optional<QString> horsligne::ligneSansId(const Json &op)
{
    const QString type = json::texte(op, "type");
    for (const LignesInserees &l : kInsertions) {
        if (type != QLatin1String(l.type.data(), qsizetype(l.type.size())))
            continue;
        auto nom = [&type](std::string_view cle) { return type + QLatin1Char('.') + QLatin1String(cle.data(), qsizetype(cle.size())); };
        for (std::string_view cle : l.cartes) {
            const Json *ligne = json::trouver(op, cle);
            if (!ligne || !aUnId(*ligne))
                return nom(cle);
        }
        for (std::string_view cle : l.facultatives) {
            const Json *ligne = json::trouver(op, cle);
            if (ligne && !ligne->is_null() && !aUnId(*ligne))
                return nom(cle);
        }
        for (std::string_view cle : l.listes) {
            const Json *lignes = json::trouver(op, cle);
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
    return std::nullopt;
}

QString horsligne::nouvelId()
{
    auto *g = QRandomGenerator::system();
    QString s = chiffresHex(8) + QLatin1Char('-') + chiffresHex(4) + QStringLiteral("-4") + chiffresHex(3)
        + QLatin1Char('-') + chiffreHex(8 + g->bounded(4u)) + chiffresHex(3) + QLatin1Char('-') + chiffresHex(12);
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

void Local::_signerAppareil(Json &operation)
{
    if (!operation.is_object())
        return;
    const std::string appareil = u8(Local::appareil());
    const std::string faitLe = u8(Horloge::maintenantUtc().toString(Qt::ISODateWithMs));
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

QCoro::Task<> Local::empiler(Json operation)
{
    if (!operation.is_object())
        throw Erreur(QStringLiteral("opération invalide"));
    if (const auto ligne = horsligne::ligneSansId(operation)) {
        // A programming error of the caller: said loudly, and nothing queued.
        qCritical("Opération refusée : ligne sans identifiant (%s)", qPrintable(*ligne));
        throw Erreur(QStringLiteral("opération refusée : ligne sans identifiant (") + *ligne + QLatin1Char(')'));
    }
    _signerAppareil(operation);
    operation["opid"] = u8(horsligne::nouvelId());
    operation["cree_local"] = u8(Horloge::maintenant().toString(Qt::ISODateWithMs));
    // Another account may sign in on this device later: the run sends only
    // the operations of the user who is signed in.
    operation["utilisateur"] = u8(utilisateurActuel());
    // The step is built outside the co_await expression: GCC 12 mishandles
    // temporaries with captures there.
    std::function<QCoro::Task<>()> etape = [op = std::move(operation)]() { return ajouterEtape(op); };
    HL_ATTENDRE(_sousVerrou<void>(std::move(etape)));
    _compteurs();
    asynchrone::fond<void>(&Local::synchroniser);
}

Json Local::file(const QString &nom)
{
    return liste(lire(nom));
}

QCoro::Task<Json> Local::_retirer(Json op)
{
    return _sousVerrou<Json>([op = std::move(op)]() { return retirerEtape(op); });
}

QCoro::Task<> Local::_ajouterA(QString cle, Json op)
{
    return _sousVerrou<void>([cle = std::move(cle), op = std::move(op)]() { return ajouterAEtape(cle, op); });
}

void Local::_compteurs()
{
    enAttente().definir(int(file(QStringLiteral("file")).size()));
    echecs().definir(int(file(QStringLiteral("echecs")).size()));
}

QString Local::libelleOp(const Json &op)
{
    const Json *t = json::trouver(op, "type");
    if (!t || t->is_null())
        return QStringLiteral("Opération");
    const QString type = json::enTexte(*t);
    if (type == QLatin1String("membre"))
        return QStringLiteral("Nouveau membre : ") + json::valeurTexte(json::carte(op, "membre"), "nom_complet");
    if (type == QLatin1String("membre_maj"))
        return QStringLiteral("Modification d'un membre");
    if (type == QLatin1String("reunion"))
        return QStringLiteral("Réunion du ") + json::valeurTexte(json::carte(op, "reunion"), "date_reunion") + QStringLiteral(" · ")
            + nombreDe(op, "mouvements") + QStringLiteral(" opération(s), ") + nombreDe(op, "presences")
            + QStringLiteral(" présence(s)");
    if (type == QLatin1String("credit"))
        return QStringLiteral("Crédit accordé");
    if (type == QLatin1String("remboursement"))
        return QStringLiteral("Remboursement de crédit");
    if (type == QLatin1String("mouvements"))
        return nombreDe(op, "mouvements") + QStringLiteral(" opération(s) de caisse ou d'annulation");
    if (type == QLatin1String("org_config"))
        return QStringLiteral("Réglages de l'organisation");
    if (type == QLatin1String("org_maj"))
        return QStringLiteral("Nom ou logo de l'organisation");
    if (type == QLatin1String("comptage"))
        return QStringLiteral("Contrôle de caisse");
    if (type == QLatin1String("caisse"))
        return QStringLiteral("Nouvelle caisse");
    if (type == QLatin1String("taux"))
        return QStringLiteral("Taux de change");
    if (type == QLatin1String("devise_org"))
        return QStringLiteral("Devise ajoutée");
    if (type == QLatin1String("recus"))
        return nombreDe(op, "recus") + QStringLiteral(" reçu(s) archivé(s)");
    if (type == QLatin1String("recu"))
        return QStringLiteral("Envoi d'un reçu");
    if (type == QLatin1String("preuve"))
        return QStringLiteral("Preuve de paiement (réf. ") + json::valeurTexte(json::carte(op, "preuve"), "reference") + QLatin1Char(')');
    if (type == QLatin1String("validation")) {
        const Json v = json::carte(op, "validation");
        return QStringLiteral("Demande de validation (") + json::valeurTexte(v, "montant") + QLatin1Char(' ') + json::valeurTexte(v, "devise_code")
            + QLatin1Char(')');
    }
    if (type == QLatin1String("ecriture"))
        return QStringLiteral("Écriture comptable : ") + json::valeurTexte(json::carte(op, "ecriture"), "libelle");
    return type;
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

bool retirerDe(Json &file, const Json &op)
{
    const Json *opid = json::trouver(op, "opid");
    const bool parOpid = opid && !opid->is_null();
    for (auto it = file.begin(); it != file.end(); ++it) {
        const Json *autre = json::trouver(*it, "opid");
        const bool meme = parOpid ? autre && *autre == *opid : *it == op;
        if (meme) {
            file.erase(it);
            return true;
        }
    }
    return false;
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

void Local::_oublierEtat()
{
    horsligne::etat::etat() = horsligne::etat::Etat();
}
