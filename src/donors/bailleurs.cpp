#include "donors/bailleurs.h"
#include "base/extrait.h"
#include "base/horloge.h"

#include "cash/journal.h"
#include "cash/paiements.h"
#include "core/droits.h"
#include "core/horsligne.h"
#include "core/insertions.h"
#include "engine/credits.h"
#include "platform/db.h"
#include "team/equipe_liste.h"

#include <QHash>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>

namespace bailleurs {

bool estBailleurInvite(const Json &org)
{
    const QString role = equipe::monRole(org);
    if (role == u"partenaire")
        return true;
    return role == u"perso" && json::texte(org, "role_nom") == QStringLiteral("Bailleur · tableau de bord");
}

const Table &typesBailleur()
{
    static const Table t = {
        {QStringLiteral("particulier"), QStringLiteral("Particulier")},
        {QStringLiteral("entreprise"), QStringLiteral("Entreprise")},
        {QStringLiteral("ong"), QStringLiteral("ONG / association")},
        {QStringLiteral("banque"), QStringLiteral("Banque")},
        {QStringLiteral("imf"), QStringLiteral("Institution de microfinance")},
        {QStringLiteral("cooperative"), QStringLiteral("Coopérative / mutuelle")},
        {QStringLiteral("gouvernement"), QStringLiteral("État / collectivité")},
        {QStringLiteral("international"), QStringLiteral("Organisation internationale")},
        {QStringLiteral("religieux"), QStringLiteral("Confession religieuse")},
        {QStringLiteral("autre"), QStringLiteral("Autre")},
    };
    return t;
}

const Table &naturesFinancement()
{
    static const Table t = {
        {QStringLiteral("don"), QStringLiteral("Don (sans remboursement)")},
        {QStringLiteral("subvention"), QStringLiteral("Subvention (affectée à un projet)")},
        {QStringLiteral("pret"), QStringLiteral("Prêt (à rembourser)")},
        {QStringLiteral("garantie"), QStringLiteral("Fonds de garantie")},
        {QStringLiteral("investissement"), QStringLiteral("Investissement / prise de participation")},
        {QStringLiteral("materiel"), QStringLiteral("Matériel ou équipement")},
        {QStringLiteral("autre"), QStringLiteral("Autre")},
    };
    return t;
}

const Table &frequencesRapport()
{
    static const Table t = {
        {QStringLiteral("aucune"), QStringLiteral("Aucun rapport prévu")},
        {QStringLiteral("mensuelle"), QStringLiteral("Chaque mois")},
        {QStringLiteral("trimestrielle"), QStringLiteral("Chaque trimestre")},
        {QStringLiteral("semestrielle"), QStringLiteral("Chaque semestre")},
        {QStringLiteral("annuelle"), QStringLiteral("Chaque année")},
    };
    return t;
}

const Table &periodicitesRemboursement()
{
    static const Table t = {
        {QStringLiteral("mensuelle"), QStringLiteral("Chaque mois")},
        {QStringLiteral("trimestrielle"), QStringLiteral("Chaque trimestre")},
        {QStringLiteral("semestrielle"), QStringLiteral("Chaque semestre")},
        {QStringLiteral("annuelle"), QStringLiteral("Chaque année")},
        {QStringLiteral("in_fine"), QStringLiteral("En une fois, à la fin")},
    };
    return t;
}

const Table &modesCalcul()
{
    static const Table t = {
        {QStringLiteral("constant"), QStringLiteral("Capital égal à chaque échéance (intérêts dégressifs)")},
        {QStringLiteral("annuite"), QStringLiteral("Échéances égales (annuités constantes)")},
    };
    return t;
}

const QList<NiveauAcces> &niveauxAcces()
{
    static const QList<NiveauAcces> t = {
        {QStringLiteral("aucun"), QStringLiteral("Aucun accès"),
            QStringLiteral("Le bailleur est seulement enregistré ; tu lui envoies toi-même les rapports.")},
        {QStringLiteral("tableau"), QStringLiteral("Tableau de bord"),
            QStringLiteral(
                "Il voit les chiffres clés (membres, épargne, crédits, retards, fonds) calculés par le serveur, "
                "sans AUCUNE donnée personnelle des membres.")},
        {QStringLiteral("lecture"), QStringLiteral("Lecture complète"),
            QStringLiteral(
                "Il voit toutes les données de l'organisation (membres compris), sans pouvoir rien modifier. "
                "À réserver aux conventions qui l'exigent.")},
    };
    return t;
}

QString libelle(const Table &table, const QString &code)
{
    for (const auto &[c, l] : table)
        if (c == code)
            return l;
    return {};
}

QString libelleAcces(const QString &code)
{
    for (const NiveauAcces &n : niveauxAcces())
        if (n.code == code)
            return n.libelle;
    return {};
}

QString natureCourte(const QString &code)
{
    const QString l = libelle(naturesFinancement(), code);
    const qsizetype i = l.indexOf(QStringLiteral(" ("));
    return i < 0 ? l : l.left(i);
}

double _n(const Json &v)
{
    if (v.is_number())
        return v.get<double>();
    return credits::lireDecimal(json::enTexte(v)).value_or(0.0);
}

QString _montant(const Json &valeur, const QString &devise)
{
    const double v = _n(valeur);
    return Montant::texteDe(v, devise, v == std::floor(v) ? 0 : 2);
}

Json mouvementBailleur(const Json &bailleur, const QString &devise, const QString &note, const QString &orgId,
    const InfoPaiement &paiement, bool remboursement, double montant)
{
    Json m = Json::object();
    m["id"] = u8(horsligne::nouvelId());
    m["organisation_id"] = u8(orgId);
    m["membre_id"] = nullptr;
    const Json champs = paiement.champs();
    for (auto it = champs.begin(); it != champs.end(); ++it)
        m[it.key()] = it.value();
    m["type"] = remboursement                                      ? "remboursement_bailleur"
        : json::texte(bailleur, "nature") == QLatin1String("pret") ? "pret_recu"
                                                                   : "subvention_recue";
    m["devise_code"] = u8(devise);
    m["montant"] = montant;
    m["fonds_id"] = json::champ(bailleur, "fonds_id");
    const QString uid = Local::utilisateurActuel();
    m["cree_par"] = uid.isEmpty() ? Json() : Json(u8(uid));
    Json details = paiement.details();
    details["bailleur_id"] = json::champ(bailleur, "id");
    details["bailleur"] = json::champ(bailleur, "nom");
    details["motif"] = remboursement ? "Remboursement au bailleur" : "Fonds reçus du bailleur";
    if (!note.trimmed().isEmpty())
        details["note"] = u8(note.trimmed());
    m["details"] = std::move(details);
    m["date_mouvement"] = u8(credits::jour(credits::aujourdhui()));
    return m;
}

// ---------------------------------------------------------------------------
// Register

Json _m(const Json &v)
{
    return v.is_object() ? v : Json::object();
}

QString cleCopie(const QString &orgId)
{
    return QStringLiteral("bailleurs_") + orgId;
}

namespace {

QCoro::Task<Json> lireServeur(QString orgId)
{
    return appli::db()
        .table(QStringLiteral("bailleurs"))
        .select(QStringLiteral("*"))
        .eq(QStringLiteral("organisation_id"), u8(orgId))
        .order(QStringLiteral("date_octroi"))
        .executer();
}

// The kept copy, or null when there is none or it cannot be read.
Json copieGardee(const QString &orgId)
{
    try {
        const JsonPtr copie = Local::lire(cleCopie(orgId));
        if (copie && copie->is_array())
            return Local::liste(copie);
    } catch (...) {}
    return Json();
}

} // namespace

QCoro::Task<Json> chargerBailleurs(QString orgId)
{
    std::exception_ptr erreur;
    try {
        std::function<QCoro::Task<Json>()> lecture = [orgId]() { return lireServeur(orgId); };
        auto t = Local::net<Json>(std::move(lecture), 15);
        Json lignes = co_await std::move(t);
        if (!lignes.is_array())
            lignes = Json::array();
        // The list just read is the answer even when the device cannot keep
        // it: the memory cache holds it, and the next load writes it again.
        try {
            Local::ecrire(cleCopie(orgId), lignes);
        } catch (...) {}
        co_return lignes;
    } catch (...) {
        erreur = std::current_exception();
    }
    Json copie = copieGardee(orgId);
    if (copie.is_null())
        std::rethrow_exception(erreur);
    co_return copie;
}

void garderEnCopie(const QString &orgId, const Json &ligne)
{
    // Without a kept list the queue's gate does not judge funds: one made
    // of this row alone would refuse the others'.
    Json copie = copieGardee(orgId);
    if (!copie.is_array() || !ligne.is_object())
        return;
    const QString id = json::valeurTexte(ligne, "id");
    bool remplace = false;
    for (Json &l : copie)
        if (l.is_object() && json::valeurTexte(l, "id") == id) {
            l = ligne;
            remplace = true;
        }
    if (!remplace)
        copie.push_back(ligne);
    try {
        Local::ecrire(cleCopie(orgId), copie);
    } catch (...) {}
}

QCoro::Task<Json> bailleursEnCache(QString orgId)
{
    Json copie = copieGardee(orgId);
    co_return copie.is_null() ? Json::array() : copie;
}

// ---------------------------------------------------------------------------
// Loan schedules

namespace {

double nombreDe(Valeur v)
{
    if (const auto n = v.commeDecimal())
        return *n;
    return credits::lireDecimal(json::enTexte(v)).value_or(0.0);
}

std::optional<QDate> jourDe(const Json &m, std::string_view cle)
{
    const Json *v = json::trouver(m, cle);
    if (!v || v->is_null())
        return std::nullopt;
    return credits::lireJour(*v);
}

std::optional<QDateTime> momentDe(const Json &m, std::string_view cle)
{
    const QString t = json::valeurTexte(m, cle);
    if (t.isEmpty())
        return std::nullopt;
    const std::optional<QDateTime> d = Horloge::lireMoment(t);
    if (!d)
        return std::nullopt;
    return d->toLocalTime();
}

} // namespace

bool _duBailleur(Valeur m, const Json &b)
{
    const QString fonds = json::valeurTexte(b, "fonds_id");
    if (!fonds.isEmpty() && json::texte(m, "fonds_id") == fonds)
        return true;
    const Valeur details = json::trouver(m, "details");
    const QString id = json::valeurTexte(b, "id");
    return details.is_object() && !id.isEmpty() && json::texte(details, "bailleur_id") == id;
}

namespace {

// The repayments to donors, read once and found by fund and by donor id.
struct Remboursements
{
    struct Ligne
    {
        QString fonds, bailleur, devise;
        double montant = 0;
    };
    std::vector<Ligne> lignes;
    QHash<QString, QList<int>> parFonds, parBailleur;

    explicit Remboursements(Lignes mouvements)
    {
        for (const Valeur m : mouvements) {
            if (json::vue(m, "type") != "remboursement_bailleur")
                continue;
            Ligne l;
            l.fonds = json::texte(m, "fonds_id");
            const Valeur details = json::trouver(m, "details");
            if (details.is_object())
                l.bailleur = json::texte(details, "bailleur_id");
            l.devise = json::texte(m, "devise_code");
            l.montant = nombreDe(json::trouver(m, "montant"));
            const int i = int(lignes.size());
            lignes.push_back(std::move(l));
            if (!lignes.back().fonds.isEmpty())
                parFonds[lignes.back().fonds].append(i);
            if (!lignes.back().bailleur.isEmpty())
                parBailleur[lignes.back().bailleur].append(i);
        }
    }

    // What was repaid to the donor, in its currency when it has one.
    double total(const Json &b) const
    {
        const QString fonds = json::valeurTexte(b, "fonds_id");
        const QString id = json::valeurTexte(b, "id");
        const QString devise = json::valeurTexte(b, "devise_code");
        double t = 0;
        const auto compter = [&](int i) {
            if (devise.isEmpty() || lignes[size_t(i)].devise == devise)
                t += lignes[size_t(i)].montant;
        };
        if (!fonds.isEmpty())
            for (int i : parFonds.value(fonds))
                compter(i);
        if (!id.isEmpty())
            for (int i : parBailleur.value(id))
                if (fonds.isEmpty() || lignes[size_t(i)].fonds != fonds) // not counted twice
                    compter(i);
        return t;
    }
};

QList<Echeance> repartir(const Json &b, double t)
{
    QList<Echeance> l = echeancier(b);
    for (Echeance &e : l) {
        const double du = e.du();
        const double alloue = t < du ? t : du;
        e.paye = _arr(alloue);
        t = _arr(t - alloue);
    }
    return l;
}

} // namespace

QList<Echeance> etatPret(const Json &b, Lignes mouvements)
{
    if (json::texte(b, "nature") != u"pret")
        return {};
    return repartir(b, Remboursements(mouvements).total(b));
}

// ---------------------------------------------------------------------------
// Reports and reminders

Json rapportsEnvoyes(const Json &b, const Json &archive)
{
    const QString id = json::valeurTexte(b, "id");
    std::vector<Json> l;
    if (archive.is_array() && !id.isEmpty())
        for (const Json &r : archive)
            if (r.is_object() && json::texte(r, "type") == u"rapport_bailleur"
                && json::valeurTexte(r, "reference") == id && !json::valeurTexte(r, "envoye_le").isEmpty())
                l.push_back(r);
    std::stable_sort(l.begin(), l.end(), [](const Json &x, const Json &y) {
        return json::valeurTexte(x, "envoye_le") > json::valeurTexte(y, "envoye_le");
    });
    Json sortie = Json::array();
    for (Json &r : l)
        sortie.push_back(std::move(r));
    return sortie;
}

std::optional<int> EtatRapport::jours() const
{
    if (!prochain)
        return std::nullopt;
    return int(credits::aujourdhui().daysTo(*prochain));
}

bool EtatRapport::bientot() const
{
    const std::optional<int> j = jours();
    return j && *j >= 0 && *j <= 7;
}

EtatRapport etatRapport(const Json &b, const Json &archive)
{
    const int mois = moisParPeriode(json::texte(b, "rapport_frequence"));
    if (mois <= 0 || json::texte(b, "statut") == u"clos")
        return {};
    EtatRapport e;
    const Json envoyes = rapportsEnvoyes(b, archive);
    if (!envoyes.empty())
        e.dernierEnvoi = momentDe(envoyes[0], "envoye_le");
    QDate base;
    if (e.dernierEnvoi)
        base = e.dernierEnvoi->date();
    else if (const auto octroi = jourDe(b, "date_octroi"))
        base = *octroi;
    else if (const auto cree = momentDe(b, "cree_le"))
        base = cree->date();
    else
        base = credits::aujourdhui();
    e.prochain = ajouterMois(base, mois);
    return e;
}

QList<Rappel> rappelsBailleurs(const Json &bailleurs, Lignes mouvements, const Json &archive)
{
    QList<Rappel> l;
    if (!bailleurs.is_array())
        return l;
    const QDate auj = credits::aujourdhui();
    std::optional<Remboursements> remb; // read once, at the first loan
    for (const Json &b : bailleurs) {
        if (!b.is_object() || json::texte(b, "statut") == u"clos")
            continue;
        // Listed on the hub and the reminders: the name as a list shows it.
        const QString nom = extrait::pourListe(json::valeurTexte(b, "nom"));
        const QString devise = json::valeurTexte(b, "devise_code");
        const EtatRapport s = etatRapport(b, archive);
        if (const std::optional<int> j = s.jours()) {
            const QString jfr = credits::dateFr(credits::jour(*s.prochain));
            if (*j < 0)
                l.append(Rappel{
                    QStringLiteral("Rapport à %1 en retard de %2 jour(s)").arg(nom, QString::number(-*j)), true});
            else if (*j <= 7)
                l.append(Rappel{
                    QStringLiteral("Rapport à %1 à envoyer %2 (%3)")
                        .arg(nom, *j == 0 ? QStringLiteral("aujourd'hui") : QStringLiteral("dans %1 jour(s)").arg(*j),
                            jfr),
                    false});
        }
        if (json::texte(b, "nature") != u"pret")
            continue;
        if (!remb)
            remb.emplace(mouvements);
        for (const Echeance &e : repartir(b, remb->total(b))) {
            if (e.estPayee())
                continue;
            const qint64 d = auj.daysTo(e.date);
            const QString du = credits::fmtd(e.du() - e.paye, 2);
            const QString date = credits::dateFr(credits::jour(e.date));
            if (d < 0)
                l.append(Rappel{QStringLiteral("Échéance n° %1 à %2 en retard : %3 %4 (depuis le %5)")
                                    .arg(e.numero)
                                    .arg(nom, du, devise, date),
                    true});
            else if (d <= 7)
                l.append(
                    Rappel{QStringLiteral("Échéance n° %1 à %2 le %3 : %4 %5").arg(e.numero).arg(nom, date, du, devise),
                        false});
            if (d >= 0)
                break;
        }
    }
    std::stable_sort(l.begin(), l.end(), [](const Rappel &x, const Rappel &y) { return x.urgent && !y.urgent; });
    return l;
}

QString titreRappels(qsizetype n)
{
    return n == 1 ? QStringLiteral("Rappel bailleur") : QStringLiteral("%1 rappels bailleurs").arg(n);
}

QString sousTitreRappels(const QList<Rappel> &rappels)
{
    QStringList t;
    for (qsizetype i = 0; i < rappels.size() && i < 3; ++i)
        t << rappels[i].texte;
    return t.join(u'\n');
}

// ---------------------------------------------------------------------------
// Access

QString niveau(const Json &b)
{
    const QString n = json::valeurTexte(b, "acces");
    return n.isEmpty() ? QStringLiteral("aucun") : n;
}

Json ligneRoleBailleur(const QString &orgId)
{
    Json r = Json::object();
    r["id"] = u8(horsligne::nouvelId());
    r["organisation_id"] = u8(orgId);
    r["nom"] = u8(kRoleBailleur);
    r["description"] = "Chiffres clés sans données personnelles (créé pour les bailleurs)";
    r["permissions"] = Json{{"tableau", true}};
    r["limites"] = Json::object();
    return r;
}

std::optional<int> joursAcces(const std::optional<QDate> &fin, const QDate &aujourdhui)
{
    if (!fin)
        return std::nullopt;
    const qint64 d = aujourdhui.daysTo(*fin);
    if (d < 0)
        return std::nullopt;
    return int(std::max<qint64>(1, d));
}

QString expiration(const QDate &fin)
{
    return QDateTime(fin, QTime(23, 59)).toUTC().toString(Qt::ISODate);
}

QString invite(const Json &b)
{
    const QString contact = json::valeurTexte(b, "contact_nom").trimmed();
    return contact.isEmpty() ? json::valeurTexte(b, "nom") : contact;
}

Json parametresInvitation(const QString &orgId, const Json &b, const std::optional<QString> &roleId)
{
    const bool tableau = niveau(b) == u"tableau";
    Json p = Json::object();
    p["p_org"] = u8(orgId);
    p["p_role"] = tableau ? "perso" : "partenaire";
    p["p_nom"] = u8(invite(b));
    const QString email = json::valeurTexte(b, "email").trimmed().toLower();
    p["p_email"] = email.isEmpty() ? Json() : Json(u8(email));
    const std::optional<QDate> fin = jourDe(b, "date_fin");
    p["p_expire_le"] = fin ? Json(u8(expiration(*fin))) : Json();
    if (tableau && roleId)
        p["p_role_perso"] = u8(*roleId);
    return p;
}

QString libelleRole(const QString &n)
{
    const QString l = libelleAcces(n);
    return (l.isEmpty() ? n : l) + QStringLiteral(" (bailleur)");
}

ReponseInvitation lireReponse(const Json &reponse)
{
    ReponseInvitation r;
    if (!reponse.is_object())
        return r;
    if (const auto c = equipe::codeDe(reponse)) {
        r.code = c->code;
        r.lien = c->lien;
    }
    const QString id = json::valeurTexte(reponse, "id");
    if (!id.isEmpty())
        r.id = id;
    return r;
}

// ---------------------------------------------------------------------------
// Donors list

bool attendAcces(const Json &b)
{
    return niveau(b) != u"aucun" && json::estNul(b, "equipe_id") && json::texte(b, "statut") != u"clos";
}

QStringList lignesCarte(const Json &b)
{
    QStringList l;
    const QString type = json::valeurTexte(b, "type");
    const QString nature = json::valeurTexte(b, "nature");
    const QString typeLib = libelle(typesBailleur(), type);
    const QString natureLib = natureCourte(nature);
    l << (typeLib.isEmpty() ? type : typeLib) + QStringLiteral(" · ") + (natureLib.isEmpty() ? nature : natureLib);
    if (!json::estNul(b, "montant")) {
        const QString devise = json::valeurTexte(b, "devise_code");
        const double v = _n(json::champ(b, "montant"));
        l << (devise.isEmpty() ? credits::fmtd(v, v == std::floor(v) ? 0 : 2)
                               : _montant(json::champ(b, "montant"), devise));
    }
    QStringList dates;
    if (!json::estNul(b, "date_octroi"))
        dates << QStringLiteral("depuis le ") + credits::dateFr(json::champ(b, "date_octroi"));
    if (!json::estNul(b, "date_fin"))
        dates << QStringLiteral("jusqu'au ") + credits::dateFr(json::champ(b, "date_fin"));
    if (!dates.isEmpty())
        l << dates.join(u' ');
    const QString acces = niveau(b);
    const QString accesLib = libelleAcces(acces);
    QString ligne = QStringLiteral("Accès : ") + (accesLib.isEmpty() ? acces : accesLib);
    if (!json::estNul(b, "equipe_id"))
        ligne += QStringLiteral(" (invité)");
    const QString rapport = libelle(frequencesRapport(), json::valeurTexte(b, "rapport_frequence"));
    if (!rapport.isEmpty())
        ligne += QStringLiteral(" · Rapports : ") + rapport.toLower();
    l << ligne;
    if (json::texte(b, "statut") == u"clos")
        l << QStringLiteral("Convention close");
    return l;
}

std::optional<QString> boutonAcces(const Json &b)
{
    if (niveau(b) == u"aucun" || json::texte(b, "statut") == u"clos")
        return std::nullopt;
    return json::estNul(b, "equipe_id") ? QStringLiteral("Donner son accès") : QStringLiteral("Nouveau lien et code");
}

bool proposerAcces(const Json &b)
{
    return niveau(b) != u"aucun" && json::estNul(b, "equipe_id") && !json::valeurTexte(b, "id").isEmpty();
}

QString questionAcces(const Json &b)
{
    const QString l = libelleAcces(niveau(b));
    return json::valeurTexte(b, "nom") + QStringLiteral(" recevra un lien et un code pour voir ")
        + (l.isEmpty() ? QStringLiteral("son accès") : l.toLower())
        + QStringLiteral(", jusqu'à la fin de sa convention.");
}

// ---------------------------------------------------------------------------
// The page of one donor

std::vector<Valeur> mouvementsDuBailleur(const Json &b, Lignes mouvements)
{
    std::vector<Valeur> l;
    const std::string fonds = json::valeurTexte(b, "fonds_id").toStdString();
    const std::string id = json::valeurTexte(b, "id").toStdString();
    for (const Valeur m : mouvements) {
        if (!fonds.empty() && json::vue(m, "fonds_id") == fonds) {
            l.push_back(m);
            continue;
        }
        if (id.empty() || json::vue(m, "type") != "remboursement_bailleur")
            continue;
        const Valeur details = json::trouver(m, "details");
        if (details.is_object() && json::vue(details, "bailleur_id") == id)
            l.push_back(m);
    }
    return l;
}

FluxFonds fluxFonds(const Json &b, Lignes mouvements)
{
    FluxFonds l;
    const std::string fonds = json::valeurTexte(b, "fonds_id").toStdString();
    if (fonds.empty())
        return l;
    QHash<QString, qsizetype> index;
    for (const Valeur m : mouvements) {
        if (json::vue(m, "fonds_id") != fonds)
            continue;
        const QString devise = json::texte(m, "devise_code");
        qsizetype i = index.value(devise, -1);
        if (i < 0) {
            i = l.size();
            index.insert(devise, i);
            l.append({devise, Flux{}});
        }
        Flux &f = l[i].second;
        const std::string_view type = json::vue(m, "type");
        const double montant = nombreDe(json::trouver(m, "montant"));
        if (type == "subvention_recue" || type == "pret_recu" || type == "transfert_entree")
            f.recu += montant;
        else if (type == "depense" || type == "decaissement_credit" || type == "transfert_sortie")
            f.utilise += montant;
        else if (type == "remboursement_capital")
            f.retours += montant;
        else if (type == "remboursement_bailleur")
            f.rembourse += montant;
    }
    for (auto &[devise, f] : l)
        f.reste = _arr(f.recu - f.utilise + f.retours - f.rembourse);
    return l;
}

double resteDu(const Json &b, Lignes mouvements, const QString &devise)
{
    const QList<Echeance> echeances = etatPret(b, mouvements);
    if (!echeances.isEmpty() && devise == json::valeurTexte(b, "devise_code")) {
        double reste = 0;
        for (const Echeance &e : echeances)
            reste += std::max(0.0, e.du() - e.paye);
        return reste;
    }
    double recu = 0, rembourse = 0;
    for (const auto &[code, montant] : recuDuBailleur(b, mouvements))
        if (code == devise)
            recu += montant;
    for (const auto &[code, flux] : fluxFonds(b, mouvements))
        if (code == devise)
            rembourse += flux.rembourse;
    return std::max(0.0, recu - rembourse);
}

QList<QPair<QString, double>> recuDuBailleur(const Json &b, Lignes mouvements)
{
    QList<QPair<QString, double>> l;
    const std::string fonds = json::valeurTexte(b, "fonds_id").toStdString();
    if (fonds.empty())
        return l;
    for (const Valeur m : mouvements) {
        if (json::vue(m, "fonds_id") != fonds)
            continue;
        const std::string_view type = json::vue(m, "type");
        if (type != "subvention_recue" && type != "pret_recu")
            continue;
        const QString devise = json::texte(m, "devise_code");
        const double montant = nombreDe(json::trouver(m, "montant"));
        auto it = std::find_if(l.begin(), l.end(), [&](const auto &p) { return p.first == devise; });
        if (it == l.end())
            l.append({devise, montant});
        else
            it->second += montant;
    }
    return l;
}

std::optional<RappelNonRecu> rappelNonRecu(const Json &b, Lignes mouvements, bool droitCaisse)
{
    if (!droitCaisse || json::texte(b, "statut") == u"clos" || json::estNul(b, "fonds_id"))
        return std::nullopt;
    const double montant = _n(json::champ(b, "montant"));
    if (!(montant > 0))
        return std::nullopt;
    const QString devise = json::valeurTexte(b, "devise_code");
    double recu = 0;
    for (const auto &[d, v] : recuDuBailleur(b, mouvements))
        if (d == devise)
            recu = v;
    const double reste = montant - recu;
    if (reste <= 0.005)
        return std::nullopt;
    RappelNonRecu r;
    r.reste = reste;
    r.titre = recu != 0
        ? QStringLiteral("Reste de la convention pas encore reçu : ") + _montant(Json(_arr(reste)), devise)
        : QStringLiteral("L'argent de ce bailleur n'est pas encore dans la caisse");
    return r;
}

namespace {

QString libelleOuCode(const Table &t, const QString &code)
{
    const QString l = libelle(t, code);
    return l.isEmpty() ? code : l;
}

// 12 for 12.0, 12.5 as it is.
QString nombreCourt(const Json &v)
{
    return QString::number(_n(v), 'g', 15);
}

QString deuxDecimales(double v, const QString &devise)
{
    return credits::fmtd(v, 2) + (devise.isEmpty() ? QString() : u' ' + devise);
}

} // namespace

QList<LigneFiche> lignesConvention(const Json &b)
{
    QList<LigneFiche> l;
    const QString devise = json::valeurTexte(b, "devise_code");
    l.append({QStringLiteral("Type"), libelleOuCode(typesBailleur(), json::valeurTexte(b, "type"))});
    l.append({QStringLiteral("Nature"), libelleOuCode(naturesFinancement(), json::valeurTexte(b, "nature"))});
    if (!json::estNul(b, "montant"))
        l.append({QStringLiteral("Montant de la convention"), _montant(json::champ(b, "montant"), devise), true});
    if (!json::estNul(b, "date_octroi"))
        l.append({QStringLiteral("Octroi"), credits::dateFr(json::champ(b, "date_octroi"))});
    if (!json::estNul(b, "date_fin"))
        l.append({QStringLiteral("Fin de la convention"), credits::dateFr(json::champ(b, "date_fin"))});
    const QString objet = json::valeurTexte(b, "objet");
    if (!objet.isEmpty())
        l.append({QStringLiteral("Objet"), objet});
    const Json c = _m(json::champ(b, "conditions"));
    const bool pret = json::texte(b, "nature") == u"pret";
    if (pret && !json::estNul(c, "taux"))
        l.append({QStringLiteral("Taux"), nombreCourt(json::champ(c, "taux")) + QStringLiteral(" % par an")});
    if (pret && !json::estNul(c, "duree_mois"))
        l.append({QStringLiteral("Durée"),
            nombreCourt(json::champ(c, "duree_mois")) + QStringLiteral(" mois · ")
                + libelle(periodicitesRemboursement(), json::valeurTexte(c, "periodicite")).toLower()});
    for (const auto &[cle, lib] :
        {std::pair{"contrepartie", QStringLiteral("Contrepartie")}, std::pair{"clauses", QStringLiteral("Clauses")}}) {
        const QString t = json::valeurTexte(c, cle);
        if (!t.isEmpty())
            l.append({lib, t});
    }
    const QString contact = json::valeurTexte(b, "contact_nom");
    const QString tel = json::valeurTexte(b, "telephone");
    if (!contact.isEmpty() || !tel.isEmpty()) {
        QStringList t;
        for (const QString &x : {contact, tel, json::valeurTexte(b, "email")})
            if (!x.isEmpty())
                t << x;
        l.append({QStringLiteral("Contact"), t.join(QStringLiteral(" · "))});
    }
    const QString acces = json::valeurTexte(b, "acces");
    const QString accesLib = libelleAcces(acces);
    l.append({QStringLiteral("Accès à Nuvra"),
        (accesLib.isEmpty() ? acces : accesLib)
            + (json::estNul(b, "equipe_id") ? QString() : QStringLiteral(" (invité)"))});
    return l;
}

QList<LigneFiche> lignesArgent(const QString &devise, const Flux &f)
{
    const auto m = [&](double v) { return _montant(Json(v), devise); };
    QList<LigneFiche> l;
    l.append({QStringLiteral("Reçu"), m(f.recu)});
    l.append({QStringLiteral("Utilisé (dépenses, crédits)"), m(f.utilise)});
    if (f.retours > 0)
        l.append({QStringLiteral("Revenu des crédits remboursés"), m(f.retours)});
    if (f.rembourse > 0)
        l.append({QStringLiteral("Remboursé au bailleur"), m(f.rembourse)});
    l.append({QStringLiteral("Reste disponible"), m(f.reste), true, f.reste < 0});
    return l;
}

QString noteSansFlux(const Json &b)
{
    if (json::estNul(b, "fonds_id"))
        return QStringLiteral("Le fonds de ce bailleur sera créé par le script SQL v0.18.");
    return QStringLiteral(
        "Aucune opération sur son fonds. Enregistre les fonds reçus ; ensuite, choisis « Financé par » ce "
        "bailleur pour les dépenses ou les crédits payés avec son argent.");
}

LigneFiche ligneEcheance(const Echeance &e, const QString &devise, const QDate &auj)
{
    const double du = e.du();
    QString statut;
    const bool payee = e.paye >= du - 0.005;
    if (payee)
        statut = QStringLiteral("payée");
    else if (e.paye > 0)
        statut = QStringLiteral("payé ") + credits::fmtd(e.paye, 2);
    else if (e.date < auj)
        statut = QStringLiteral("en retard");
    else
        statut = QStringLiteral("à venir");
    LigneFiche l;
    l.libelle = QStringLiteral("N° %1 · ").arg(e.numero) + credits::dateFr(credits::jour(e.date));
    l.valeur = deuxDecimales(du, devise) + QStringLiteral(" · ") + statut;
    l.rouge = !payee && e.date < auj;
    return l;
}

QList<LigneFiche> totauxEcheances(const QList<Echeance> &echeances, const QString &devise)
{
    double total = 0, paye = 0;
    for (const Echeance &e : echeances) {
        total += e.du();
        paye += e.paye;
    }
    return {{QStringLiteral("Total à rembourser"), deuxDecimales(_arr(total), devise), true},
        {QStringLiteral("Déjà remboursé"), deuxDecimales(_arr(paye), devise)}};
}

QList<LigneFiche> lignesRapports(const Json &b, const EtatRapport &etat)
{
    QList<LigneFiche> l;
    l.append(
        {QStringLiteral("Fréquence promise"), libelle(frequencesRapport(), json::valeurTexte(b, "rapport_frequence"))});
    if (etat.dernierEnvoi)
        l.append({QStringLiteral("Dernier rapport envoyé"), credits::dateFr(credits::jour(etat.dernierEnvoi->date()))});
    if (etat.prochain) {
        LigneFiche p{QStringLiteral("Prochain rapport"), credits::dateFr(credits::jour(*etat.prochain))};
        const std::optional<int> j = etat.jours();
        if (j && *j < 0) {
            p.valeur += QStringLiteral(" · en retard de %1 j").arg(-*j);
            p.rouge = true;
        } else if (etat.bientot()) {
            p.valeur += QStringLiteral(" · dans %1 j").arg(*j);
        }
        l.append(p);
    }
    return l;
}

Json rapportsAffiches(const Json &envoyes)
{
    Json l = Json::array();
    if (envoyes.is_array())
        for (size_t i = 0; i < envoyes.size() && i < 12; ++i)
            l.push_back(envoyes[i]);
    return l;
}

Json operationsFonds(const Json &b, Lignes mouvements, int n)
{
    Json l = Json::array();
    const std::string fonds = json::valeurTexte(b, "fonds_id").toStdString();
    if (fonds.empty())
        return l;
    // Sorted by the date's text, read once per row rather than at each
    // comparison; only the rows shown are copied.
    std::vector<std::pair<QString, Valeur>> du;
    for (const Valeur m : mouvements)
        if (json::vue(m, "fonds_id") == fonds)
            du.emplace_back(json::texte(m, "date_mouvement"), m);
    const auto plusRecent = [](const std::pair<QString, Valeur> &x, const std::pair<QString, Valeur> &y) {
        return x.first > y.first;
    };
    std::stable_sort(du.begin(), du.end(), plusRecent);
    for (size_t i = 0; i < du.size() && int(i) < n; ++i)
        l.push_back(du[i].second.enJson());
    return l;
}

QString signeOperation(const QString &type)
{
    static const QSet<QString> sorties{QStringLiteral("depense"), QStringLiteral("decaissement_credit"),
        QStringLiteral("transfert_sortie"), QStringLiteral("remboursement_bailleur"), QStringLiteral("retrait"),
        QStringLiteral("retrait_capital")};
    return sorties.contains(type) ? QStringLiteral("\u2212 ") : QStringLiteral("+ ");
}

LigneFiche ligneOperation(const Json &m)
{
    const QString type = json::valeurTexte(m, "type");
    const QString lib = journal::libelleType(type);
    return {credits::dateFr(json::champ(m, "date_mouvement")) + QStringLiteral(" · ") + (lib.isEmpty() ? type : lib),
        signeOperation(type) + _montant(json::champ(m, "montant"), json::valeurTexte(m, "devise_code"))};
}

QStringList devisesOperation(const std::optional<QStringList> &codes, const Json &b, const Json &org, QString *choisie)
{
    QStringList l = codes.value_or(QStringList());
    const QString devise = json::valeurTexte(b, "devise_code");
    if (!devise.isEmpty() && !l.contains(devise))
        l << devise;
    if (l.isEmpty()) {
        const QString ref = json::valeurTexte(org, "devise_reference");
        l << (ref.isEmpty() ? QStringLiteral("USD") : ref);
    }
    if (choisie)
        *choisie = devise.isEmpty() ? l.first() : devise;
    return l;
}

std::optional<double> montantPropose(bool rembourser, const Json &b, Lignes mouvements, std::optional<double> propose)
{
    if (!rembourser)
        return propose && *propose > 0 ? std::optional<double>(_arr(*propose)) : std::nullopt;
    for (const Echeance &e : etatPret(b, mouvements))
        if (e.paye < e.du() - 0.005)
            return _arr(e.du() - e.paye);
    return std::nullopt;
}

QString texteCourt(double v)
{
    char tampon[64];
    const auto r = std::to_chars(tampon, tampon + sizeof tampon, v);
    QString t = QString::fromLatin1(tampon, int(r.ptr - tampon));
    if (!t.contains(u'.') && !t.contains(u'e') && !t.contains(u'n') && !t.contains(u'i'))
        t += QStringLiteral(".0");
    return t;
}

QString texteSaisie(double valeur)
{
    QString t = texteCourt(valeur);
    if (t.endsWith(QStringLiteral(".0")))
        t.chop(2);
    return t.replace(u'.', u',');
}

Montant::Champ lireMontant(const QString &texte, const QString &devise, int decimales)
{
    return Montant::lireChamp(texte, devise, decimales, kIndiqueMontant);
}

std::optional<QString> refusMontant(const QString &texte, const QString &devise, int decimales)
{
    Montant::Champ c = lireMontant(texte, devise, decimales);
    return c.ok() ? std::nullopt : std::optional<QString>(std::move(c.refus));
}

std::optional<double> montantSaisi(const QString &texte, const QString &devise, int decimales)
{
    const Montant::Champ c = lireMontant(texte, devise, decimales);
    return c.montant ? std::optional<double>(c.montant->valeur()) : std::nullopt;
}

} // namespace bailleurs

namespace bailleurs {

QCoro::Task<Json> lireRoleBailleur(QString org)
{
    return appli::db()
        .table(QStringLiteral("roles_org"))
        .select(QStringLiteral("id"))
        .eq(QStringLiteral("organisation_id"), u8(org))
        .eq(QStringLiteral("nom"), u8(kRoleBailleur))
        .executer();
}

QCoro::Task<Json> creerRoleBailleur(QString org)
{
    return insertions::inserer(QStringLiteral("roles_org"), ligneRoleBailleur(org), QStringLiteral("id"));
}

QCoro::Task<Json> lierInvitation(QString bailleur, QString equipe)
{
    Json champs = Json::object();
    champs["equipe_id"] = u8(equipe);
    insertions::exiger(QStringLiteral("bailleurs"), champs, true);
    auto t = appli::db()
                 .table(QStringLiteral("bailleurs"))
                 .update(champs)
                 .eq(QStringLiteral("id"), u8(bailleur))
                 .select(QStringLiteral("id"))
                 .executer();
    co_return co_await std::move(t);
}

QCoro::Task<Json> inserer(Json ligne)
{
    return insertions::inserer(QStringLiteral("bailleurs"), std::move(ligne), QStringLiteral("*"));
}

QCoro::Task<Json> modifier(QString bailleur, Json ligne)
{
    insertions::exiger(QStringLiteral("bailleurs"), ligne, true);
    auto t = appli::db()
                 .table(QStringLiteral("bailleurs"))
                 .update(ligne)
                 .eq(QStringLiteral("id"), u8(bailleur))
                 .select()
                 .executer();
    co_return co_await std::move(t);
}

} // namespace bailleurs
