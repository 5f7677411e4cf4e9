#include "donors/bailleur_form.h"

#include "base/montant.h"
#include "base/nombres.h"

#include "cash/paiements.h"
#include "core/operations.h"
#include "donors/bailleurs.h"
#include "engine/credits.h"

#include <QRegularExpression>

namespace bailleur_form {

namespace {

// The code when the table knows it, else the starting value.
QString code(const bailleurs::Table &table, const QString &valeur, const QString &defaut)
{
    return bailleurs::libelle(table, valeur).isEmpty() ? defaut : valeur;
}

QString texteNombre(const Json &v)
{
    if (v.is_null())
        return {};
    const double n = bailleurs::_n(v);
    return n == double(qint64(n)) ? QString::number(qint64(n)) : QString::number(n, 'g', 15);
}

Json texteOuNul(const QString &t)
{
    return t.trimmed().isEmpty() ? Json() : Json(u8(t.trimmed()));
}
Json jourOuNul(const std::optional<QDate> &d)
{
    return d ? Json(u8(credits::jour(*d))) : Json();
}

std::optional<QDate> jour(const Json &v)
{
    if (auto d = credits::lireJour(v))
        return *d;
    return std::nullopt;
}

} // namespace

Saisie depuisLigne(const Json &l)
{
    Saisie s;
    if (!l.is_object())
        return s;
    s.nom = json::texte(l, "nom");
    s.contact = json::texte(l, "contact_nom");
    s.telephone = json::texte(l, "telephone");
    s.email = json::texte(l, "email");
    s.objet = json::texte(l, "objet");
    s.notes = json::texte(l, "notes");
    s.montant = texteNombre(json::champ(l, "montant"));
    const Json c = json::carte(l, "conditions");
    s.taux = json::estNul(c, "taux") ? QString() : json::valeurTexte(c, "taux");
    s.duree = json::estNul(c, "duree_mois") ? QString() : json::valeurTexte(c, "duree_mois");
    s.contrepartie = json::texte(c, "contrepartie");
    s.clauses = json::texte(c, "clauses");
    s.premiereEcheance = jour(json::champ(c, "premiere_echeance"));
    s.periodicite = code(bailleurs::periodicitesRemboursement(), json::texte(c, "periodicite"), s.periodicite);
    s.mode = code(bailleurs::modesCalcul(), json::texte(c, "mode"), s.mode);
    s.type = code(bailleurs::typesBailleur(), json::texte(l, "type"), s.type);
    s.nature = code(bailleurs::naturesFinancement(), json::texte(l, "nature"), s.nature);
    s.rapport = code(bailleurs::frequencesRapport(), json::texte(l, "rapport_frequence"), s.rapport);
    if (!bailleurs::libelleAcces(json::texte(l, "acces")).isEmpty())
        s.acces = json::texte(l, "acces");
    s.statut = json::texte(l, "statut") == QLatin1String("clos") ? QStringLiteral("clos") : QStringLiteral("actif");
    s.devise = json::texte(l, "devise_code");
    s.dateOctroi = jour(json::champ(l, "date_octroi"));
    s.dateFin = jour(json::champ(l, "date_fin"));
    return s;
}

void choisirDevises(Saisie &s, const QStringList &devises)
{
    if (s.devise.isEmpty() && !devises.isEmpty())
        s.devise = devises.first();
}

QString texteDe(const Saisie &s, const QString &champ)
{
    return champ == u"montant"       ? s.montant
        : champ == u"recuMaintenant" ? s.recuMaintenant
        : champ == u"taux"           ? s.taux
        : champ == u"duree"          ? s.duree
                                     : QString();
}

namespace {

// An amount of the form as typed: none when empty or when it does not read
// (lecture says why).
std::optional<double> montantLu(const Saisie &s, const QString &texte)
{
    const Montant::Champ c = Montant::lireChamp(texte, s.devise, 2, QString(), true);
    return c.montant ? std::optional<double>(c.montant->valeur()) : std::nullopt;
}

// The rate's and the duration's one reading: lecture() says the refusal,
// enregistrer() saves the value.
nombres::Champ tauxLu(const QString &texte)
{
    return nombres::lireChamp(texte, {.unite = QStringLiteral("%")});
}
nombres::Champ dureeLue(const QString &texte)
{
    return nombres::lireChamp(texte, {.min = 1, .entier = true, .unite = QStringLiteral("mois")});
}

} // namespace

QString lecture(const Saisie &s, const QString &champ, const QString &texte)
{
    if (champ == u"montant" || champ == u"recuMaintenant") {
        const Montant::Saisie lu = Montant::saisir(texte, s.devise, 2);
        const QString r = Montant::lireChamp(texte, s.devise, 2, QString(), true).refus;
        if (r.isEmpty() || Montant::refusDeTaille(lu.refus))
            return r;
        return champ == u"montant" ? QStringLiteral("Montant incorrect (ou laisse la case vide).")
                                   : nombres::refusNomme(QStringLiteral("Reçu maintenant"), r);
    }
    if (champ == u"taux")
        return nombres::refusNomme(QStringLiteral("Taux"), tauxLu(texte).refus);
    if (champ == u"duree")
        return nombres::refusNomme(QStringLiteral("Durée"), dureeLue(texte).refus);
    return {};
}

bool offreRecu(const Saisie &s, bool nouveau)
{
    const std::optional<double> m = montantLu(s, s.montant);
    return nouveau && m && *m > 0;
}

double recuMaintenant(const Saisie &s, bool nouveau)
{
    if (!offreRecu(s, nouveau) || !s.dejaRecu)
        return 0;
    if (s.recuMaintenant.trimmed().isEmpty())
        return *montantLu(s, s.montant);
    const std::optional<double> recu = montantLu(s, s.recuMaintenant);
    return recu ? *recu : -1;
}

Resultat enregistrer(const Saisie &s, bool nouveau, const InfoPaiement *paiement)
{
    Resultat r;
    const QString nom = s.nom.trimmed();
    if (nom.size() < 2) {
        r.erreur = QStringLiteral("Indique le nom du bailleur.");
        return r;
    }
    for (const char *champ : {"montant", "recuMaintenant", "taux", "duree"}) {
        // The money received is read only where the form offers it.
        if (QByteArray(champ) == "recuMaintenant" && !(offreRecu(s, nouveau) && s.dejaRecu))
            continue;
        if (const QString e = lecture(s, QLatin1String(champ), texteDe(s, QLatin1String(champ))); !e.isEmpty()) {
            r.erreur = e;
            return r;
        }
    }
    const std::optional<double> montant = montantLu(s, s.montant);
    if (s.dateOctroi && s.dateFin && *s.dateFin < *s.dateOctroi) {
        r.erreur = QStringLiteral("La fin de la convention ne peut pas être avant la date d'octroi.");
        return r;
    }
    const double recu = recuMaintenant(s, nouveau);
    if (recu < 0 || recu > montant.value_or(0)) {
        r.erreur = QStringLiteral("L'argent reçu maintenant ne peut pas dépasser le montant de la convention.");
        return r;
    }
    if (recu > 0 && paiement)
        if (const std::optional<QString> e = paiement->erreur()) {
            r.erreur = *e;
            return r;
        }
    const QString email = s.email.trimmed();
    static const QRegularExpression adresse(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    if (!email.isEmpty() && !adresse.match(email).hasMatch()) {
        r.erreur = QStringLiteral("Adresse e-mail incorrecte (ou laisse la case vide).");
        return r;
    }
    Json conditions = Json::object();
    if (const std::optional<double> taux = tauxLu(s.taux).valeur)
        conditions["taux"] = *taux;
    if (const std::optional<double> duree = dureeLue(s.duree).valeur)
        conditions["duree_mois"] = int(*duree);
    if (s.nature == QLatin1String("pret")) {
        conditions["periodicite"] = u8(s.periodicite);
        conditions["mode"] = u8(s.mode);
        if (s.premiereEcheance)
            conditions["premiere_echeance"] = u8(credits::jour(*s.premiereEcheance));
    }
    if (!s.contrepartie.trimmed().isEmpty())
        conditions["contrepartie"] = u8(s.contrepartie.trimmed());
    if (!s.clauses.trimmed().isEmpty())
        conditions["clauses"] = u8(s.clauses.trimmed());

    Json l = Json::object();
    l["nom"] = u8(nom);
    l["type"] = u8(s.type);
    l["contact_nom"] = texteOuNul(s.contact);
    l["telephone"] = texteOuNul(s.telephone);
    l["email"] = email.isEmpty() ? Json() : Json(u8(email.toLower()));
    l["nature"] = u8(s.nature);
    l["montant"] = montant ? Json(*montant) : Json();
    l["devise_code"] = montant && !s.devise.isEmpty() ? Json(u8(s.devise)) : Json();
    l["date_octroi"] = jourOuNul(s.dateOctroi);
    l["date_fin"] = jourOuNul(s.dateFin);
    l["objet"] = texteOuNul(s.objet);
    l["conditions"] = std::move(conditions);
    l["rapport_frequence"] = u8(s.rapport);
    l["acces"] = u8(s.acces);
    l["statut"] = u8(s.statut);
    l["notes"] = texteOuNul(s.notes);
    if (recu > 0)
        l["_recu"] = recu;
    r.ligne = std::move(l);
    return r;
}

Modifiables modifiables(const Json &bailleur, bool droitEquipe)
{
    Modifiables m;
    if (droitEquipe || !bailleur.is_object())
        return m;
    m.acces = false;
    m.rouvrir = json::texte(bailleur, "statut") != QLatin1String("clos");
    // Without an access, or without a readable end, the end gives nothing
    // to reopen.
    if (!json::estNul(bailleur, "equipe_id"))
        m.finAuPlusTard = jour(json::champ(bailleur, "date_fin"));
    return m;
}

Json ligneModifiable(Json ligne, const Modifiables &m)
{
    if (!m.acces && ligne.is_object())
        ligne.erase("acces");
    return ligne;
}

QStringList devisesOrg(const std::optional<QStringList> &chargees, const Json &org, Saisie &s)
{
    QStringList l;
    if (chargees && !chargees->isEmpty()) {
        l = *chargees;
    } else {
        const QString ref = json::valeurTexte(org, "devise_reference");
        l << (ref.isEmpty() ? QStringLiteral("USD") : ref);
    }
    if (!s.devise.isEmpty() && !l.contains(s.devise))
        l << s.devise;
    choisirDevises(s, l);
    return l;
}

Json caissesActives(const Json &caisses)
{
    Json l = Json::array();
    if (caisses.is_array())
        for (const Json &c : caisses)
            if (c.is_object() && !(c.contains("actif") && c["actif"].is_boolean() && !c["actif"].get<bool>()))
                l.push_back(c);
    return l;
}

Json operationArgent(
    const Json &ligneServeur, const QString &devise, const QString &orgId, const InfoPaiement &paiement, double recu)
{
    Json lignes = Json::array();
    lignes.push_back(bailleurs::mouvementBailleur(
        ligneServeur, devise, QStringLiteral("Enregistré avec le bailleur"), orgId, paiement, false, recu));
    return operations::mouvements(orgId, std::move(lignes));
}

QString messageEnregistre(const QString &nom, double recu, const QString &devise, bool sansFonds)
{
    const QString debut = QStringLiteral("Bailleur « ") + nom + QStringLiteral(" » enregistré");
    if (recu > 0 && sansFonds)
        return debut
            + QStringLiteral(". L'argent reçu n'est pas dans la caisse : le fonds de ce bailleur n'existe pas encore "
                             "(script SQL v0.18). Enregistre-le ensuite avec « Fonds reçus ».");
    if (recu > 0)
        return debut + QStringLiteral(" ; ") + credits::fmtd(recu, 2) + u' ' + devise
            + QStringLiteral(" entrent dans la caisse.");
    return debut + u'.';
}

} // namespace bailleur_form
