// The sync run: sends the signed-in user's queued operations to the backend,
// head first, one at a time. Every operation is applied by requests that can
// be repeated without a second row (existence checks before numbered
// inserts, upserts that ignore rows already there, updates by id), because a
// request that got no answer may still have reached the backend.
#include "base/erreurs.h"
#include "core/horsligne.h"
#include "core/horsligne_interne.h"
#include "core/horsligne_etat.h"
#include "core/operations.h"
#include "platform/db.h"
#include "platform/heure_locale.h"
#include "platform/preferences.h"

#include <QSet>
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace interne = horsligne::interne;

namespace {

using horsligne::etat::etat;
using Doublons = Requete::Doublons;

constexpr int kEssaisPassagers = 12;

QString maintenantIso()
{
    return interne::momentIso(Horloge::epochMs());
}

namespace listes = horsligne::listes;

// The first pending operation of the user uid (shared, not copied); null
// when none waits.
std::shared_ptr<const Json> prochaine(const QString &uid, std::optional<size_t> sauf = std::nullopt)
{
    const listes::Entrees &file = listes::entrees(QStringLiteral("file"));
    for (size_t i = 0; i < file.size(); ++i)
        if (i != sauf && horsligne::etat::estDe(*file[i].op, uid))
            return file[i].op;
    return nullptr;
}

// The writes give the request's own task, no coroutine of their own: the
// request takes its copy of what it sends when it is made, so nothing here
// has to outlive the call (one frame and one copy of the rows less per
// request sent).
QCoro::Task<Json> inserer(const QString &table, const Json &lignes)
{
    return appli::db().table(table).insert(lignes).executer();
}

QCoro::Task<Json> upsert(const QString &table, const Json &lignes, Doublons doublons = Doublons::Ignorer)
{
    return appli::db().table(table).upsert(lignes, doublons).executer();
}

QCoro::Task<Json> mettreAJour(const QString &table, const Json &valeurs, const QString &id)
{
    return appli::db().table(table).update(valeurs).eq(QStringLiteral("id"), u8(id)).executer();
}

QCoro::Task<bool> existe(QString table, Json id)
{
    auto t = appli::db().table(table).select(QStringLiteral("id")).eq(QStringLiteral("id"), id).executer();
    const Json lignes = co_await std::move(t);
    co_return lignes.is_array() && !lignes.empty();
}

// The table the key cle of op writes to, as its type's ecrits name it: a
// sender never names a table again.
QString tableDe(const Json &op, const char *cle)
{
    const char *t = operations::tableDe(json::texte(op, "type"), cle);
    if (!t)
        throw Erreur(QStringLiteral("Opération sans table pour %1.").arg(QLatin1String(cle)));
    return QString::fromLatin1(t);
}

// The row the key cle of op writes (operations::ligneEcrite).
Json ligneDe(const Json &op, const char *cle)
{
    const operations::Type *t = operations::type(json::texte(op, "type"));
    for (const operations::Ecrit &e : t ? t->ecrits : QList<operations::Ecrit>())
        if (std::string_view(e.cle) == cle)
            return operations::ligneEcrite(e, op);
    return Json();
}

// (Maps are built outside coroutines: GCC 12 rejects brace-initialised JSON
// inside them.)
Json deviseOrg(const Json &op)
{
    Json ligne{{"organisation_id", op.value("org", Json())}};
    if (const Json devise = ligneDe(op, "devise"); devise.is_object())
        ligne.update(devise);
    ligne["role"] = "supplementaire";
    return ligne;
}

// --- Sending one operation ----------------------------------------------------
// Every request below is safe to repeat: the run sends an operation again
// when the answer to its requests was lost.

// A numbered row (a member, a meeting) is inserted only when the backend
// does not hold it yet.
QCoro::Task<> insererSiAbsent(QString table, Json ligne, QString org)
{
    auto verifier = existe(table, ligne.value("id", Json()));
    if (!co_await std::move(verifier))
        HL_ATTENDRE(interne::insererNumerote(table, ligne, org));
}

QCoro::Task<> envoyerMembre(Json op)
{
    HL_ATTENDRE(insererSiAbsent(tableDe(op, "membre"), json::carte(op, "membre"), json::texte(op, "org")));
}

QCoro::Task<> envoyerMembreMaj(Json op)
{
    HL_ATTENDRE(mettreAJour(tableDe(op, "champs"), json::carte(op, "champs"), json::texte(op, "id")));
}

// The meeting first (its attendance rows and movements refer to it).
QCoro::Task<> envoyerReunion(Json op)
{
    HL_ATTENDRE(insererSiAbsent(tableDe(op, "reunion"), json::carte(op, "reunion"), json::texte(op, "org")));
    HL_ATTENDRE(upsert(tableDe(op, "presences"), json::liste(op, "presences")));
    const Json mv = json::liste(op, "mouvements");
    if (!mv.empty())
        HL_ATTENDRE(upsert(tableDe(op, "mouvements"), mv));
}

QCoro::Task<> envoyerDeviseOrg(Json op)
{
    HL_ATTENDRE(upsert(tableDe(op, "devise"), deviseOrg(op)));
}

// The loan, then the movement that pays it out, when there is one.
QCoro::Task<> envoyerCredit(Json op)
{
    HL_ATTENDRE(upsert(tableDe(op, "credit"), json::carte(op, "credit")));
    const Json *mv = json::trouver(op, "mouvement");
    if (mv && mv->is_object())
        HL_ATTENDRE(upsert(tableDe(op, "mouvement"), *mv));
}

// The repayments, then the loan marked repaid when they settle it.
QCoro::Task<> envoyerRemboursement(Json op)
{
    const Json mv = json::liste(op, "mouvements");
    if (!mv.empty())
        HL_ATTENDRE(upsert(tableDe(op, "mouvements"), mv));
    const Json solde = ligneDe(op, "solde");
    if (solde.is_object())
        HL_ATTENDRE(mettreAJour(tableDe(op, "solde"), solde, json::texte(op, "credit_id")));
}

QCoro::Task<> envoyerOrgConfig(Json op)
{
    HL_ATTENDRE(mettreAJour(tableDe(op, "cfg"), ligneDe(op, "cfg"), json::texte(op, "org")));
}

QCoro::Task<> envoyerOrgMaj(Json op)
{
    HL_ATTENDRE(mettreAJour(tableDe(op, "champs"), json::carte(op, "champs"), json::texte(op, "org")));
}

// How each type reaches the backend: most send the row, or the list of rows,
// held under one key of the operation to one table; the others have a
// function of their own (propre).
struct Envoi
{
    enum Forme {
        Ligne, // one row (a map; an empty map when missing), always sent
        Liste, // a list of rows, sent when not empty
    };
    const char *type;
    // The operation's key whose row (or rows) go to the table the type's
    // ecrits name for it (operations::Type).
    const char *cle = nullptr;
    Forme forme = Ligne;
    Doublons doublons = Doublons::Ignorer; // a row already there stays as it is
    QCoro::Task<> (*propre)(Json op) = nullptr;
};

const Envoi kEnvois[] = {
    {.type = "membre", .propre = envoyerMembre},
    {.type = "membre_maj", .propre = envoyerMembreMaj},
    {.type = "reunion", .propre = envoyerReunion},
    {.type = "credit", .propre = envoyerCredit},
    {.type = "remboursement", .propre = envoyerRemboursement},
    {.type = "mouvements", .cle = "mouvements", .forme = Envoi::Liste},
    {.type = "org_config", .propre = envoyerOrgConfig},
    {.type = "org_maj", .propre = envoyerOrgMaj},
    {.type = "comptage", .cle = "comptage"},
    {.type = "caisse", .cle = "caisse"},
    {.type = "taux", .cle = "taux"},
    {.type = "devise_org", .propre = envoyerDeviseOrg},
    {.type = "recus", .cle = "recus", .forme = Envoi::Liste},
    // A receipt handed out updates its archived row (sent, channel): merged.
    {.type = "recu", .cle = "recu", .doublons = Doublons::Fusionner},
    {.type = "preuve", .cle = "preuve"},
    {.type = "validation", .cle = "validation"},
    {.type = "ecriture", .cle = "ecriture"},
};

const Envoi *envoiDe(const QString &type)
{
    for (const Envoi &e : kEnvois)
        if (type == QLatin1String(e.type))
            return &e;
    return nullptr;
}

QCoro::Task<Json> rienAEnvoyer()
{
    co_return Json::array();
}

// The request of a type sent to its table, made from op as it is (no copy
// of the operation; the request copies the rows it sends).
QCoro::Task<Json> versSaTable(const Envoi &envoi, const Json &op)
{
    const QString table = tableDe(op, envoi.cle);
    if (envoi.forme == Envoi::Ligne)
        return upsert(table, json::carte(op, envoi.cle), envoi.doublons);
    const Json *lignes = json::trouver(op, envoi.cle);
    if (!lignes || !lignes->is_array() || lignes->empty())
        return rienAEnvoyer();
    return upsert(table, *lignes, envoi.doublons);
}

// The requests of op, which the caller shares: read in place while they are
// sent (the run's operation stays in the queue's memory until moved).
QCoro::Task<> appliquerPartagee(std::shared_ptr<const Json> op)
{
    const QString type = json::texte(*op, "type");
    const Envoi *envoi = envoiDe(type);
    if (!envoi) {
        // Queued by a newer version of the application: this one cannot
        // send it. Refused with its reason, it stays in the refused list
        // (never lost) until a version that knows it sends it again.
        throw ErreurBackend(
            QStringLiteral(
                "Opération inconnue de cette version de Nuvra (« %1 ») : mets l'application à jour, puis renvoie-la.")
                .arg(type),
            QStringLiteral("type_inconnu"));
    }
    // Queued by a version whose contract allowed it, refused by today's
    // (which the server reads as well): refused here with its sentence, as
    // the server would, and kept among the refused operations to be
    // removed, never sent again.
    if (const std::optional<QString> refus = operations::jamais(*op))
        throw ErreurBackend(*refus, QStringLiteral("P0001"));
    if (envoi->propre)
        HL_ATTENDRE(envoi->propre(*op));
    else
        HL_ATTENDRE(versSaTable(*envoi, *op));
}

Json avecRefus(Json op, const ErreurBackend &e)
{
    op["erreur"] = u8(e.message());
    op["code"] = u8(e.code());
    op["refuse_le"] = u8(maintenantIso());
    return op;
}

Json avecEnvoi(const Json &op)
{
    Json copie = interne::sansImage(op);
    copie["envoye_le"] = u8(maintenantIso());
    return copie;
}

QString cleEssais(const Json &op)
{
    for (const char *k : {"opid", "cree_local"}) {
        const Json *v = json::trouver(op, k);
        if (v && v->is_string())
            return qs(v->get_ref<const std::string &>());
    }
    return {};
}

// Moves op from the queue to the list vers (as copie): its row leaves the
// queue and the copy's row joins vers in one small transaction. Gives
// whether it moved.
bool deplacer(const Json &op, const QString &vers, Json copie)
{
    const QString nom = QStringLiteral("file");
    const listes::Entrees &file = listes::entrees(nom);
    // Found by its opid, or as it was read when it has none: the head of
    // the stored queue may be another account's operation.
    const auto i = listes::position(file, op);
    // An operation already moved (by a run of another instance) is not
    // added twice.
    if (!i)
        return false;
    listes::Lot lot;
    lot.retirer(nom, file[*i].rang);
    lot.ajouter(vers, std::move(copie));
    // Undone by a power cut, the operation is back in the queue and sent
    // again: its requests are safe to repeat.
    lot.renvoyable();
    lot.appliquer();
    return true;
}

QCoro::Task<bool> deplacerSeulEtape(std::shared_ptr<const Json> op, QString vers, Json copie)
{
    co_return deplacer(*op, vers, std::move(copie));
}

QCoro::Task<> rafraichirSession()
{
    try {
        auto t = appli::db().rafraichirSession();
        co_await std::move(t);
    } catch (...) {}
}

struct Issue
{
    enum Genre { Appliquee, SansReponse, Refus } genre = Appliquee;
    std::optional<ErreurBackend> erreur;
    std::exception_ptr sansReponse; // the failure that was not a REST answer
};

QCoro::Task<Issue> appliquerAvecDelai(std::shared_ptr<const Json> op)
{
    Issue i;
    try {
        std::function<QCoro::Task<>()> t = [op]() { return appliquerPartagee(op); };
        auto attente = asynchrone::avecDelai<void>(std::move(t), 30000, QStringLiteral("délai dépassé"));
        co_await std::move(attente);
    } catch (const ErreurBackend &e) {
        i.genre = Issue::Refus;
        i.erreur = e;
    } catch (...) {
        i.genre = Issue::SansReponse;
        i.sansReponse = std::current_exception();
    }
    co_return i;
}

// True when b is a with the same opid: an operation that was not removed
// from the queue, not to be applied twice in one run.
bool memeOpid(const Json &a, const Json &b)
{
    const Json *opid = json::trouver(a, "opid");
    const Json *autre = json::trouver(b, "opid");
    return opid && !opid->is_null() && autre && *autre == *opid;
}

QCoro::Task<> executerRun(QString uid)
{
    QSet<QString> touchees;
    bool bouge = false;
    std::shared_ptr<const Json> suivante = prochaine(uid);
    // The next operation's sending, when it was started before the current
    // one's move was written (below).
    std::optional<QCoro::Task<Issue>> envoiSuivant;
    while (suivante) {
        // Shared, not copied: the queue's entry stays as it is until moved.
        const std::shared_ptr<const Json> courante = suivante;
        const Json &op = *courante;
        auto application = envoiSuivant ? std::move(*envoiSuivant) : appliquerAvecDelai(courante);
        envoiSuivant.reset();
        const Issue issue = co_await std::move(application);
        Json copie;
        QString vers;
        if (issue.genre == Issue::Appliquee) {
            Local::effacerHorsLigne();
            vers = QStringLiteral("envoyes");
            copie = avecEnvoi(op);
            const QString org = json::texte(op, "org");
            if (json::trouver(op, "org") && !org.isEmpty())
                touchees.insert(org);
        } else if (issue.genre == Issue::SansReponse) {
            // As for page calls: only a failure that got no answer starts
            // the offline period; the operation waits at the head either way.
            Local::noterIssue(issue.sansReponse);
            break;
        } else {
            const QString cle = cleEssais(op);
            const int n = etat().essaisPassagers.value(cle) + 1;
            etat().essaisPassagers.insert(cle, n);
            if (horsligne::estPassagere(*issue.erreur) && n < kEssaisPassagers) {
                HL_ATTENDRE(rafraichirSession());
                Local::marquerHorsLigne();
                break;
            }
            etat().essaisPassagers.remove(cle);
            vers = QStringLiteral("echecs");
            copie = avecRefus(op, *issue.erreur);
        }
        // Only the moved operation is written, whatever the queue's length.
        if (!interne::chaine().occupee()) {
            // No step holds the lists: the move, which never waits, is made
            // at once, as the chain would make it (nothing can take the
            // chain meanwhile), without a step's coroutines. The queue's
            // next head is then known before the move is written: its
            // request leaves first and the store writes while the backend
            // works on it. Should the write fail, the run ends with that
            // failure and the sent operation stays queued, to be sent again
            // as after a power cut (its requests are safe to repeat).
            const auto i = listes::position(listes::entrees(QStringLiteral("file")), op);
            std::shared_ptr<const Json> apres = i ? prochaine(uid, i) : nullptr;
            if (apres && !memeOpid(op, *apres))
                envoiSuivant.emplace(appliquerAvecDelai(apres));
            std::exception_ptr echec;
            try {
                deplacer(op, vers, std::move(copie));
            } catch (...) {
                echec = std::current_exception();
            }
            if (echec) {
                // The request already sent is answered before the failure
                // goes on: nothing is left running after the run.
                if (envoiSuivant) {
                    auto reste = std::move(*envoiSuivant);
                    envoiSuivant.reset();
                    co_await std::move(reste);
                }
                std::rethrow_exception(echec);
            }
            if (envoiSuivant) {
                suivante = std::move(apres);
                bouge = true;
                continue;
            }
        } else {
            // (Called once: the copy moves on into the step.)
            std::function<QCoro::Task<bool>()> etape = [courante, vers, copie = std::move(copie)]() mutable {
                return deplacerSeulEtape(courante, vers, std::move(copie));
            };
            auto deplacement = interne::sousVerrou<bool>(std::move(etape));
            co_await std::move(deplacement);
        }
        suivante = prochaine(uid);
        bouge = true;
        if (suivante && memeOpid(op, *suivante))
            break;
    }
    interne::compteurs();
    if (bouge)
        Local::synchro().incrementer();
    etat().synchroEnCours = false;
    if (touchees.isEmpty())
        co_return;
    // The organisations sent to are downloaded again from the next turn of
    // the event loop: starting a download prepares and sends a dozen reads,
    // which those who wait for the run (a page, the next run) need not wait
    // for.
    asynchrone::auProchainTour(QCoreApplication::instance(), [touchees]() {
        for (const QString &org : touchees) {
            std::function<QCoro::Task<>()> t = [org]() { return interne::rafraichirOrg(org); };
            Local::fond<void>(std::move(t));
        }
    });
}

Json sansErreur(Json op)
{
    op.erase("erreur");
    return op;
}

// Chain step: refused operations back into the queue, ahead of the pending
// ones (devant) or behind them. Gives whether anything moved.
QCoro::Task<bool> remettreEtape(bool devant)
{
    const QString nomEchecs = QStringLiteral("echecs"), nomFile = QStringLiteral("file");
    const listes::Entrees &echecs = listes::entrees(nomEchecs);
    if (echecs.empty())
        co_return false;
    std::vector<Json> remises;
    // A row that could not be trusted has nothing that could be sent, and
    // one that today's contract refuses would be refused again: they stay
    // where the person sees them.
    std::vector<Json> gardees;
    for (const auto &e : echecs) {
        if (listes::estAbimee(*e.op) || operations::jamais(*e.op))
            gardees.push_back(*e.op);
        else
            remises.push_back(sansErreur(*e.op));
    }
    if (remises.empty())
        co_return false;
    // One transaction: the refused rows leave their list and join the
    // queue's head or tail; the pending rows stay as they are.
    listes::Lot lot;
    lot.vider(nomEchecs);
    for (Json &op : gardees)
        lot.ajouter(nomEchecs, std::move(op));
    if (devant) {
        lot.ajouterDevant(nomFile, std::move(remises));
    } else {
        for (Json &op : remises)
            lot.ajouter(nomFile, std::move(op));
    }
    lot.appliquer();
    co_return true;
}

QCoro::Task<> lancerApresRelance()
{
    try {
        HL_ATTENDRE(Local::relancerEchecs());
    } catch (...) {}
    try {
        interne::compteurs();
    } catch (...) {}
    Local::fond<void>(&Local::synchroniser);
}

} // namespace

bool horsligne::estPassagere(const ErreurBackend &erreur)
{
    const QString code = erreur.code().toUpper();
    if (code.isEmpty())
        return true;
    if (code.startsWith(QLatin1String("PGRST3")))
        return true;
    bool chiffres = code.size() == 3;
    for (const QChar c : code)
        chiffres = chiffres && c.isDigit() && c.unicode() < 128;
    if (chiffres) {
        const int s = code.toInt();
        return s == 401 || s == 408 || s == 425 || s == 429 || s >= 500;
    }
    if (code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("53"))
        || code.startsWith(QLatin1String("57")))
        return true;
    if (code == QLatin1String("40001") || code == QLatin1String("40P01"))
        return true;
    return erreur.message().toLower().contains(QLatin1String("jwt"));
}

bool Local::synchroEnCours()
{
    return etat().synchroEnCours;
}

QString horsligne::interne::momentIso(qint64 ms)
{
    // Local time as the C library gives it, which is what QDateTime's
    // local time reads too; its own conversion cost a tenth of a move.
    const qint64 secondes = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    std::tm tm{};
    if (!heure_locale::decomposer(secondes, tm) || tm.tm_year + 1900 < 1000 || tm.tm_year + 1900 > 9999)
        return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(Qt::ISODateWithMs);
    char texte[64]; // room for any int the compiler imagines in each field
    std::snprintf(texte, sizeof texte, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1,
        tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int(ms - secondes * 1000));
    return QString::fromLatin1(texte);
}

Json horsligne::interne::sansImage(const Json &op)
{
    if (json::texte(op, "type") != QLatin1String("preuve"))
        return op;
    const Json *p = json::trouver(op, "preuve");
    if (!p || !p->is_object())
        return op;
    Json copie = op;
    copie["preuve"].erase("image");
    return copie;
}

QCoro::Task<> Local::synchroniser()
{
    if (etat().synchroEnCours)
        co_return;
    const QString uid = utilisateurActuel();
    if (uid.isEmpty())
        co_return;
    etat().synchroEnCours = true;
    try {
        HL_ATTENDRE(executerRun(uid));
    } catch (...) {
        etat().synchroEnCours = false;
        throw;
    }
}

QCoro::Task<> horsligne::interne::insererNumerote(QString table, Json row, QString org)
{
    for (int essai = 0;; ++essai) {
        auto lecture = appli::db()
                           .table(table)
                           .select(QStringLiteral("numero"))
                           .eq(QStringLiteral("organisation_id"), u8(org))
                           .order(QStringLiteral("numero"), false)
                           .limit(1)
                           .executer();
        const Json dernier = co_await std::move(lecture);
        qint64 numero = 1;
        if (dernier.is_array() && !dernier.empty())
            numero = json::entier(dernier[0], "numero") + 1;
        row["numero"] = numero;
        try {
            HL_ATTENDRE(inserer(table, row));
            co_return;
        } catch (const ErreurBackend &e) {
            if (e.code() != QLatin1String("23505") || essai == 5)
                throw;
            // The row itself is already there (an earlier attempt reached
            // the backend): done. Otherwise another device took the number.
            if (e.message().contains(QLatin1String("pkey")))
                co_return;
        }
    }
}

QCoro::Task<> horsligne::interne::appliquer(Json op)
{
    HL_ATTENDRE(appliquerPartagee(std::make_shared<const Json>(std::move(op))));
}

QStringList horsligne::interne::typesEnvoyes()
{
    QStringList r;
    for (const Envoi &e : kEnvois)
        r << QLatin1String(e.type);
    return r;
}

QCoro::Task<> Local::relancerEchecs()
{
    auto &p = Preferences::instance();
    if (p.booleen(QStringLiteral("echecs_v13")).value_or(false))
        co_return;
    std::function<QCoro::Task<bool>()> etape = []() { return remettreEtape(true); };
    auto t = interne::sousVerrou<bool>(std::move(etape));
    co_await std::move(t);
    p.ecrireBooleen(QStringLiteral("echecs_v13"), true);
}

QCoro::Task<> Local::renvoyerEchecs()
{
    std::function<QCoro::Task<bool>()> etape = []() { return remettreEtape(false); };
    auto t = interne::sousVerrou<bool>(std::move(etape));
    const bool bouge = co_await std::move(t);
    if (!bouge)
        co_return;
    interne::compteurs();
    fond<void>(&Local::synchroniser);
}

void Local::demarrer()
{
    if (etat().demarre)
        return;
    etat().demarre = true;
    lancerApresRelance();
    auto *minuterie = new QTimer(QCoreApplication::instance());
    QObject::connect(minuterie, &QTimer::timeout, [] { fond<void>(&Local::synchroniser); });
    minuterie->start(20000);
    // A different account signing in must not see the previous one's copies;
    // the same account finds its queue and sends it.
    QObject::connect(&appli::db(), &Backend::etatAuth, [](Backend::Evenement e) {
        if (e != Backend::Evenement::Connexion && e != Backend::Evenement::SessionInitiale)
            return;
        fond<void>(&interne::verifierCompte);
        fond<void>(&Local::synchroniser);
    });
}
