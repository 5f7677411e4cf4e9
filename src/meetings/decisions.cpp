/*
 * Works out votes, checks what the dialog typed and builds the row and the texts of the decisions
 * register. lireVoix is the single reader of counts: resultatSaisie uses it for the live result
 * and ligneDecision for the row, and both hand the numbers to resultatVote, so the result shown
 * and the one stored follow the same rule. A row built by ligneDecision is what enregistrer
 * inserts; sousTitreCarte and registre work from stored rows such as lire returns.
 */
#include "meetings/decisions.h"

#include "base/nombres.h"

#include "core/droits.h"
#include "core/horsligne.h"
#include "engine/credits.h"
#include "core/insertions.h"
#include "platform/db.h"

namespace decisions {

// Two thirds is tested in whole numbers, with no rounding: 4 for and 2 against gives 12 >= 12,
// adopted, while 5 and 3 gives 15 >= 16, rejected. The test on pour + contre keeps a vote without
// voices from passing as 0 >= 0. A tie fails the simple majority, which also applies to a majorite
// code not recognised here.
QString resultatVote(qint64 pour, qint64 contre, const QString &majorite)
{
    bool adoptee;
    if (majorite == QLatin1String("unanimite"))
        adoptee = pour > 0 && contre == 0;
    else if (majorite == QLatin1String("deux_tiers"))
        adoptee = pour + contre > 0 && 3 * pour >= 2 * (pour + contre);
    else
        adoptee = pour > contre;
    return adoptee ? QStringLiteral("adoptee") : QStringLiteral("rejetee");
}

bool peutNoterDecision(const Json &org)
{
    const QString role = equipe::monRole(org);
    // For the role perso the answer comes from the permission reunion; the other roles are decided
    // by the fixed list below, and one not in it may not record.
    if (role == QLatin1String("perso"))
        return equipe::peut(org, QStringLiteral("reunion"));
    return role == QLatin1String("proprietaire") || role == QLatin1String("president")
        || role == QLatin1String("secretaire");
}

QString libelleResultat(const QString &code)
{
    if (code == QLatin1String("adoptee"))
        return QStringLiteral("Adoptée");
    if (code == QLatin1String("rejetee"))
        return QStringLiteral("Rejetée");
    if (code == QLatin1String("reportee"))
        return QStringLiteral("Reportée");
    return {};
}

const QList<QPair<QString, QString>> &majorites()
{
    static const QList<QPair<QString, QString>> l = {{QStringLiteral("simple"), QStringLiteral("Majorité simple")},
        {QStringLiteral("deux_tiers"), QStringLiteral("Deux tiers des voix")},
        {QStringLiteral("unanimite"), QStringLiteral("Unanimité")}};
    return l;
}

std::optional<qint64> lireVoix(const QString &texte, QString *refus)
{
    nombres::Regle regle;
    regle.entier = true;
    regle.min = -nombres::lisibleMax; // a negative gets its own sentence below
    const nombres::Champ lu = nombres::lireChamp(texte, regle);
    const QString pourquoi = !lu.ok() ? lu.refus : lu.valeur && *lu.valeur < 0 ? messageNegatif : QString();
    if (!pourquoi.isEmpty()) {
        // Written only on a refusal; after a success the caller's text is left as it was.
        if (refus)
            *refus = pourquoi;
        return std::nullopt;
    }
    // Blank text is accepted but carries no valeur, which is how it becomes 0.
    return lu.valeur ? qint64(*lu.valeur) : 0;
}

QString resultatSaisie(const Saisie &s)
{
    // A postponed decision has its result before the counts are read, so a mistyped count does not
    // hide it; ligneDecision still refuses that count on saving. The abstentions are not read
    // here, as they cannot change the result.
    if (s.reportee)
        return QStringLiteral("reportee");
    const std::optional<qint64> pour = lireVoix(s.pour), contre = lireVoix(s.contre);
    if (!pour || !contre)
        return {};
    return resultatVote(*pour, *contre, s.majorite);
}

QString texteResultat(const Saisie &s)
{
    const QString libelle = libelleResultat(resultatSaisie(s));
    return libelle.isEmpty() ? QString() : QStringLiteral("Résultat : ") + libelle;
}

Insertion ligneDecision(const QString &orgId, const Saisie &s, const QDate &aujourdhui, const QString &id)
{
    const QString question = s.question.trimmed();
    if (question.size() < 3)
        return {Json(), QStringLiteral("Écris la question votée.")};
    // A count that is no whole number is a typing slip, never a vote:
    // refused before any call, the field named.
    std::optional<qint64> voix[3];
    // The order here must stay that of the binding pour, contre, abstention below, which names the
    // slots of voix by position.
    const std::pair<const QString *, const char *> champs[3] = {
        {&s.pour, "Pour"}, {&s.contre, "Contre"}, {&s.abstention, "Abstention"}};
    for (int i = 0; i < 3; ++i) {
        QString refus;
        voix[i] = lireVoix(*champs[i].first, &refus);
        // The negative sentence is complete by itself; another refusal gets its field in front, as
        // in « Pour : … ».
        if (!voix[i])
            return {Json(),
                refus == messageNegatif ? refus : QString::fromUtf8(champs[i].second) + QStringLiteral(" : ") + refus};
    }
    const auto &[pour, contre, abstention] = voix;
    Json l = Json::object();
    l["id"] = u8(id);
    l["organisation_id"] = u8(orgId);
    l["question"] = u8(question);
    l["pour"] = *pour;
    l["contre"] = *contre;
    l["abstention"] = *abstention;
    l["majorite"] = u8(s.majorite);
    // Postponed wins over the counts, which are stored all the same.
    l["resultat"] = u8(s.reportee ? QStringLiteral("reportee") : resultatVote(*pour, *contre, s.majorite));
    l["date_decision"] = u8(credits::jour(aujourdhui));
    const QString note = s.note.trimmed();
    if (!note.isEmpty())
        l["note"] = u8(note);
    // The link is the old row's id copied as stored; without a row to replace, the key is left out
    // instead of being null.
    if (s.remplace.is_object() && !json::estNul(s.remplace, "id"))
        l["remplace"] = s.remplace["id"];
    return {l, {}};
}

QString sousTitreCarte(const Json &d)
{
    // A row without a result another client could write: no empty place
    // between the date and the counts.
    const QString resultat = libelleResultat(json::texte(d, "resultat"));
    QString t = credits::dateFr(json::champ(d, "date_decision"))
        + (resultat.isEmpty() ? QString() : QStringLiteral(" · ") + resultat) + QStringLiteral(" · pour ")
        + json::valeurTexte(d, "pour") + QStringLiteral(", contre ") + json::valeurTexte(d, "contre")
        + QStringLiteral(", abstention ") + json::valeurTexte(d, "abstention");
    if (!json::estNul(d, "remplace"))
        t += QStringLiteral("\nRemplace une décision précédente");
    const QString note = json::valeurTexte(d, "note");
    if (!note.isEmpty())
        t += QLatin1Char('\n') + note;
    return t;
}

DocNuvra registre(const Json &org, const Json &liste, const QDate &aujourdhui)
{
    const QString nom = json::valeurTexte(org, "nom");
    BlocDoc table;
    table.entetes = {QStringLiteral("N°"), QStringLiteral("Date"), QStringLiteral("Question"),
        QStringLiteral("Pour / contre / abst."), QStringLiteral("Résultat")};
    // Nothing is sorted here: walking backwards gives ascending numbers only because the list
    // comes highest numero first, as lire requests it.
    if (liste.is_array())
        for (auto it = liste.rbegin(); it != liste.rend(); ++it) {
            const Json &d = *it;
            QString question = json::valeurTexte(d, "question");
            if (!json::estNul(d, "remplace"))
                question += QStringLiteral(" (remplace une décision précédente)");
            table.rangees << QStringList{json::valeurTexte(d, "numero"),
                credits::dateFr(json::champ(d, "date_decision")), question,
                json::valeurTexte(d, "pour") + QStringLiteral(" / ") + json::valeurTexte(d, "contre")
                    + QStringLiteral(" / ") + json::valeurTexte(d, "abstention"),
                libelleResultat(json::texte(d, "resultat"))};
        }
    BlocDoc note;
    note.notes << QStringLiteral("Registre tenu dans Nuvra : une décision ne se modifie ni ne s'efface ; une nouvelle "
                                 "décision peut la remplacer.");
    // aujourdhui dates the subtitle only; the file name takes its date from recu::datePourFichier.
    return DocNuvra{
        .titre = QStringLiteral("Registre des décisions"),
        .sousTitre = QStringLiteral("Au ") + credits::dateFr(credits::jour(aujourdhui)),
        .orgNom = nom,
        .fichier = recu::nomFichier(
            QStringLiteral("REGISTRE DES DECISIONS - ") + nom + QStringLiteral(" - ") + recu::datePourFichier()),
        .blocs = {table, note},
        .avecExcel = true,
    };
}

QString echecEnregistrement(const std::exception_ptr &erreur)
{
    return horsligne::echecAppel(
        QStringLiteral("Enregistrement impossible : %1. Il faut une connexion Internet."), erreur);
}

} // namespace decisions

namespace decisions {

QCoro::Task<Json> lire(Json org)
{
    return appli::db()
        .table(QStringLiteral("decisions"))
        .select(QStringLiteral("*"))
        .eq(QStringLiteral("organisation_id"), org)
        .order(QStringLiteral("numero"), false)
        .executer();
}

QCoro::Task<Json> enregistrer(Json ligne)
{
    return insertions::inserer(QStringLiteral("decisions"), std::move(ligne));
}

} // namespace decisions
