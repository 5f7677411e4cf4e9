// Tontine cycles and their designated tours: read by the organisation's
// team, written only by the procedures (the device never writes them), and
// the procedures that suspend or resume a cycle and designate the
// beneficiary of its current tour. The assembly's decisions table, read for
// a priority vote, is made here when no other schema made it.
#include "support/serveur_test.h"
#include "support/serveur_test_droits.h"

#include <QDate>
#include <QRandomGenerator>

using namespace serveur_test;

namespace {

// Plays the server side of rotating savings cycles for tests: members pay in, and each tour
// designates one hand to receive the pot. A procedure checks the caller's right in the
// organisation, then its parameters and the cycle's state, and a refusal is thrown before any row
// is written. The state they share is the cycle's participants list, one entry per hand, and the
// tontine_tours rows, which tell how many of a member's hands are already designated. Changes to a
// cycle go through changerCycle, while tours and history lines are appended. The last two
// functions install the tables and procedures, then seed two demonstration groups.
void refuserTontine(const QString &message)
{
    throw ErreurSql{QStringLiteral("P0001"), message, {}, {}, 400};
}

// Gives the row named by p_tontine or throws, so callers need no test for an empty result. What
// they get is a copy: editing it leaves the table as it was, hence changerCycle for writes.
Json cycleDe(const Appel &a)
{
    const Json lignes =
        a.serveur.lignesOu(QStringLiteral("tontines"), QStringLiteral("id"), a.parametres.value("p_tontine", Json()));
    if (lignes.empty())
        refuserTontine(QStringLiteral("Tontine introuvable."));
    return lignes[0];
}

// Rewrites the cycle's row with the changes.
void changerCycle(ServeurTest &s, const QString &id, const Json &changements)
{
    // The rows are copied out before vider empties the table, then seeded again; in the other
    // order all the cycles would be lost. Keys in the changes replace or add fields and the other
    // fields stay. An id that matches no row puts everything back unchanged.
    Json lignes = s.lignes(QStringLiteral("tontines"));
    for (Json &l : lignes)
        if (json::texte(l, "id") == id)
            for (auto it = changements.begin(); it != changements.end(); ++it)
                l[it.key()] = it.value();
    s.vider(QStringLiteral("tontines"));
    s.semer(QStringLiteral("tontines"), lignes);
}

// Moves a cycle between active and suspendue. A finished cycle is refused whatever the target, and
// terminee is not an accepted target, so this procedure neither ends a cycle nor reopens one.
// Asking for the status already held passes and writes the same value.
Json changerStatut(const Appel &a)
{
    // The cycle comes first because the organisation whose right is checked is read from its row,
    // not from the caller's parameters.
    const Json c = cycleDe(a);
    exigerDroit(a, c.value("organisation_id", Json()), QStringLiteral("caisse"));
    const QString statut = json::texte(a.parametres, "p_statut");
    if (statut != QLatin1String("active") && statut != QLatin1String("suspendue"))
        refuserTontine(QStringLiteral("Statut inconnu."));
    if (json::texte(c, "statut") == QLatin1String("terminee"))
        refuserTontine(QStringLiteral("Cette tontine est terminée."));
    changerCycle(a.serveur, json::texte(c, "id"), Json{{"statut", u8(statut)}});
    return Json();
}

// Keeps the order and the repeats of the list. In fixed order the position decides the tour, and a
// member listed twice holds two hands, so a set would lose both facts.
QStringList participantsDu(const Json &c)
{
    QStringList r;
    for (const Json &p : json::liste(c, "participants"))
        r << json::enTexte(p);
    return r;
}

// The bureau designates, and a custom role that holds the box or the
// meetings.
void exigerDesignateur(const Appel &a, const Json &c)
{
    // Team membership is required before the role is looked at; the place it returns carries the
    // role and the rights tested below.
    const Place p = exigerEquipe(a, c.value("organisation_id", Json()));
    static const QStringList bureau = {QStringLiteral("proprietaire"), QStringLiteral("president"),
        QStringLiteral("secretaire"), QStringLiteral("tresorier")};
    // One of the two rights is enough, but they count only for the role perso: any other role
    // outside the bureau is refused even when it holds them.
    if (!bureau.contains(p.role)
        && !(p.role == QLatin1String("perso") && p.peutUnDe({QStringLiteral("caisse"), QStringLiteral("reunion")})))
        throw refus(QStringLiteral("Désignation réservée au bureau."));
}

// Gives the next free tour a beneficiary, chosen by the cycle's mode_ordre, and answers the tour
// number and the member's name. The row is written once all the checks have passed, so a refused
// designation leaves no trace.
Json designer(const Appel &a)
{
    const Json c = cycleDe(a);
    exigerDesignateur(a, c);
    const Json org = c.value("organisation_id", Json());
    if (json::texte(c, "statut") != QLatin1String("active"))
        refuserTontine(QStringLiteral("Cette tontine n'est pas active."));

    const QString id = json::texte(c, "id");
    const QStringList participants = participantsDu(c);
    QSet<int> numeros;
    QHash<QString, int> designes;
    QSet<QString> decisionsServies;
    // One pass over the cycle's tours collects three things: the numbers taken, how many tours
    // each member has, and the decisions already spent on this cycle.
    for (const Json &t : a.serveur.lignesOu(QStringLiteral("tontine_tours"), QStringLiteral("tontine_id"), u8(id))) {
        numeros.insert(int(json::valeurTexte(t, "numero").toInt()));
        ++designes[json::valeurTexte(t, "beneficiaire_id")];
        if (!json::estNul(t, "decision_id"))
            decisionsServies.insert(json::valeurTexte(t, "decision_id"));
    }
    // The smallest number not taken, counted from 1. With tours 1 and 2 present it gives 3; with 1
    // and 3 it gives 2, so a gap is filled before the list grows.
    int numero = 1;
    while (numeros.contains(numero))
        ++numero;
    // There is one tour per hand, so seven entries allow numbers 1 to 7. This test also keeps the
    // index numero - 1 within the list in the fixed modes; an empty list is refused here at number
    // 1.
    if (numero > participants.size())
        refuserTontine(QStringLiteral("Tous les tours ont un bénéficiaire."));

    // The hands not designated yet, one entry per hand.
    QStringList libres;
    // Works on a copy whose counts are used up along the way: each designated tour cancels one
    // entry of its member, starting from the front. With hands A, B, C, A and one tour for A, the
    // first A is skipped and B, C, A remain.
    QHash<QString, int> comptes = designes;
    for (const QString &m : participants) {
        if (comptes.value(m) > 0)
            --comptes[m];
        else
            libres << m;
    }

    const QString mode = json::texte(c, "mode_ordre");
    QString beneficiaire;
    double enchere = 0;
    Json decision;
    // The list itself is the order, so tour 3 goes to the entry at index 2. This is why
    // reordonnerTontine refuses to move positions already designated.
    if (mode == QLatin1String("fixe") || mode == QLatin1String("negocie")) {
        beneficiaire = participants.at(numero - 1);
    } else if (mode == QLatin1String("tirage")) {
        // The draw is among hands, not members: someone with two free hands appears twice in
        // libres and has twice the chance of someone with one.
        beneficiaire = libres.at(int(QRandomGenerator::global()->bounded(qsizetype(libres.size()))));
    } else {
        // In the remaining modes the caller names the beneficiary, who must still have a free
        // hand. A participant whose hands are all designated is refused just like someone outside
        // the cycle.
        beneficiaire = json::valeurTexte(a.parametres, "p_beneficiaire");
        if (beneficiaire.isEmpty() || !libres.contains(beneficiaire))
            refuserTontine(QStringLiteral("Ce membre n'a plus de main à servir."));
        if (mode == QLatin1String("enchere")) {
            const Json e = a.parametres.value("p_enchere", Json(0));
            // A missing bid counts as 0 and is accepted. A value that is not a number becomes -1,
            // so the single test below refuses it together with real negative bids.
            enchere = e.is_number() ? e.get<double>() : -1;
            if (enchere < 0)
                refuserTontine(QStringLiteral("Enchère invalide."));
        } else {
            // Priority order needs a decision of the same organisation whose result is adoptee. An
            // unknown id finds no row and leaves adoptee false, and a decision carried by an
            // earlier tour of this cycle cannot serve again.
            const QString d = json::valeurTexte(a.parametres, "p_decision");
            bool adoptee = false;
            for (const Json &x : a.serveur.lignesOu(QStringLiteral("decisions"), QStringLiteral("id"), u8(d)))
                adoptee =
                    x.value("organisation_id", Json()) == org && json::texte(x, "resultat") == QLatin1String("adoptee");
            if (!adoptee || decisionsServies.contains(d))
                refuserTontine(QStringLiteral("Décision de l'assemblée introuvable ou déjà utilisée."));
            decision = u8(d);
        }
    }
    // The fee is copied from the cycle into the tour, so a later change by parametrerTontine
    // reaches only tours designated afterwards. The decision stays null except in priority order,
    // and the bid stays 0 except in auction mode.
    a.serveur.semer(QStringLiteral("tontine_tours"),
        Json{{"id", u8(ServeurTest::uuid())}, {"tontine_id", u8(id)}, {"organisation_id", org}, {"numero", numero},
            {"beneficiaire_id", u8(beneficiaire)}, {"enchere", enchere}, {"frais", c.value("frais", Json(0))},
            {"decision_id", decision}, {"cree_le", u8(ServeurTest::maintenantIso())}});
    // The name is only for the answer: if no member row has this id, it stays empty and the tour
    // is still recorded.
    QString nom;
    for (const Json &m : a.serveur.lignesOu(QStringLiteral("membres"), QStringLiteral("id"), u8(beneficiaire)))
        nom = json::texte(m, "nom_complet");
    return Json{{"numero", numero}, {"nom", u8(nom)}};
}

// One line of the cycle's history.
void noterEvenementTontine(const Appel &a, const Json &cycle, const QString &type, const Json &membre = Json(),
    const Json &remplacant = Json(), const QString &motif = {})
{
    // A null motif, the default when the caller passes none, is stored as JSON null, while an
    // empty but non-null text is stored as text. The cycle is read only for its id and
    // organisation, so callers may pass the copy they loaded before their change.
    a.serveur.semer(QStringLiteral("tontine_evenements"),
        Json{{"id", u8(ServeurTest::uuid())}, {"tontine_id", cycle.value("id", Json())},
            {"organisation_id", cycle.value("organisation_id", Json())}, {"type", u8(type)}, {"membre_id", membre},
            {"remplacant_id", remplacant}, {"motif", motif.isNull() ? Json() : Json(u8(motif))},
            {"auteur_id", u8(a.utilisateur)}, {"le", u8(ServeurTest::maintenantIso())}});
}

// A new active cycle with the given participants (members of the
// organisation, at most 5 hands each); answers its id.
void exigerCreateurTontine(const Appel &a)
{
    // The organisation comes from p_org because there is no cycle yet to read it from. The
    // creation and its registration share this check, so they cannot drift apart.
    exigerDroit(a, a.parametres.value("p_org", Json()), QStringLiteral("caisse"));
}

// Checks everything about the new cycle before its single write, then answers the generated id.
// The fee starts at 0 and the rules empty; parametrerTontine fills them later.
Json creerTontine(const Appel &a)
{
    const Json org = a.parametres.value("p_org", Json());
    exigerCreateurTontine(a);
    const QString nom = json::texte(a.parametres, "p_nom").trimmed();
    const double montant = json::nombre(a.parametres, "p_montant");
    // The name is measured after trimming, so spaces do not count towards its two characters.
    // Writing the amount test as a negated "greater than" also refuses NaN, which "less than or
    // equal to 0" would let through.
    if (nom.size() < 2 || !(montant > 0))
        refuserTontine(QStringLiteral("Nom ou montant invalide."));
    static const QStringList frequences = {QStringLiteral("hebdomadaire"), QStringLiteral("bimensuelle"),
        QStringLiteral("mensuelle"), QStringLiteral("trimestrielle"), QStringLiteral("annuelle")};
    static const QStringList modes = {QStringLiteral("fixe"), QStringLiteral("negocie"), QStringLiteral("tirage"),
        QStringLiteral("priorite"), QStringLiteral("enchere")};
    const QString frequence = json::texte(a.parametres, "p_frequence");
    const QString mode = json::texte(a.parametres, "p_mode");
    // An unknown mode is refused because designer chooses its whole path from it. An unknown
    // frequency is treated more gently: it is stored as mensuelle further down.
    if (!modes.contains(mode))
        refuserTontine(QStringLiteral("Mode inconnu."));
    const QDate debut = QDate::fromString(json::texte(a.parametres, "p_date_debut"), Qt::ISODate);
    if (!debut.isValid())
        refuserTontine(QStringLiteral("Date de début invalide."));
    Json participants = Json::array();
    QHash<QString, int> mains;
    // Goes through the hands, not the members: a repeated id is checked again and added again,
    // which keeps the order and the number of hands as sent.
    for (const Json &p : json::liste(a.parametres, "p_participants")) {
        const QString id = json::enTexte(p);
        bool membre = false;
        for (const Json &m : a.serveur.lignesOu(QStringLiteral("membres"), QStringLiteral("id"), u8(id)))
            membre = m.value("organisation_id", Json()) == org;
        if (!membre)
            refuserTontine(QStringLiteral("Participant inconnu."));
        // The count rises before the comparison, so the fifth hand gives 5 and passes while the
        // sixth gives 6 and is refused.
        if (++mains[id] > 5)
            refuserTontine(QStringLiteral("Un membre prend au plus 5 mains."));
        participants.push_back(u8(id));
    }
    // The hash has one key per member, so this counts people and not hands: one member with three
    // hands is still refused, and so is an empty list.
    if (mains.size() < 2)
        refuserTontine(QStringLiteral("Il faut au moins 2 membres."));
    const QString id = ServeurTest::uuid();
    const Json cycle{{"id", u8(id)}, {"organisation_id", org}, {"nom", u8(nom)}, {"montant", montant},
        {"devise_code", a.parametres.value("p_devise", Json())},
        {"frequence", frequences.contains(frequence) ? Json(u8(frequence)) : Json("mensuelle")},
        {"mode_ordre", u8(mode)}, {"participants", participants}, {"date_debut", u8(debut.toString(Qt::ISODate))},
        {"statut", "active"}, {"penalite_retard", json::nombre(a.parametres, "p_penalite")}, {"frais", 0},
        {"regles", Json::object()}, {"cree_par", u8(a.utilisateur)}, {"cree_le", u8(ServeurTest::maintenantIso())}};
    a.serveur.semer(QStringLiteral("tontines"), cycle);
    return Json(u8(id));
}

// The cycle's fee and its three rule texts.
Json parametrerTontine(const Appel &a)
{
    // Uses cycleDe and not cycleTontineGere, so the fee and rules can still be set on a finished
    // cycle.
    const Json c = cycleDe(a);
    exigerDroit(a, c.value("organisation_id", Json()), QStringLiteral("caisse"));
    const double frais = json::nombre(a.parametres, "p_frais");
    if (frais < 0)
        refuserTontine(QStringLiteral("Frais invalides."));
    // The rules are replaced as a whole: a text left out of p_regles is not carried over from the
    // old ones.
    const Json regles = json::carte(a.parametres, "p_regles");
    changerCycle(a.serveur, json::texte(c, "id"), Json{{"frais", frais}, {"regles", regles}});
    noterEvenementTontine(a, c, QStringLiteral("parametres"));
    return Json();
}

// Member → tours designated to it, for a cycle.
QHash<QString, int> toursDesignesDu(const Appel &a, const QString &cycleId)
{
    // Members with no tour have no key; callers that look one up with value() get 0.
    QHash<QString, int> r;
    for (const Json &t : a.serveur.lignesOu(QStringLiteral("tontine_tours"), QStringLiteral("tontine_id"), u8(cycleId)))
        ++r[json::valeurTexte(t, "beneficiaire_id")];
    return r;
}

Json listeTontine(const QStringList &l)
{
    Json r = Json::array();
    for (const QString &x : l)
        r.push_back(u8(x));
    return r;
}

// A cycle being managed: the caller holds the cash right, the cycle runs.
// The cycle of p_tontine, after the caller's right to manage it.
Json cycleAGerer(const Appel &a)
{
    // The right is checked but not the status. The registrations use this as their rights check,
    // and cycleTontineGere adds the status test for the procedures themselves.
    const Json c = cycleDe(a);
    exigerDroit(a, c.value("organisation_id", Json()), QStringLiteral("caisse"));
    return c;
}

// Only a finished cycle is refused: a suspended one can still be reordered, have members replaced
// or withdrawn, and receive notes.
Json cycleTontineGere(const Appel &a)
{
    const Json c = cycleAGerer(a);
    if (json::texte(c, "statut") == QLatin1String("terminee"))
        refuserTontine(QStringLiteral("Cette tontine est terminée."));
    return c;
}

// A new order: the same hands, the designated positions unchanged.
Json reordonnerTontine(const Appel &a)
{
    const Json c = cycleTontineGere(a);
    const QString mode = json::texte(c, "mode_ordre");
    if (mode != QLatin1String("fixe") && mode != QLatin1String("negocie"))
        refuserTontine(QStringLiteral("L'ordre ne se change qu'en ordre fixe ou négocié."));
    const QStringList avant = participantsDu(c);
    QStringList apres;
    for (const Json &p : json::liste(a.parametres, "p_participants"))
        apres << json::enTexte(p);
    // Comparing sorted copies tests that the same hands are present, repeats included: A, B, A
    // matches A, A, B but not A, B, B. Equal lists also have equal lengths, which makes the index
    // into apres valid below.
    QStringList x = avant, y = apres;
    x.sort();
    y.sort();
    if (x != y)
        refuserTontine(QStringLiteral("Le nouvel ordre doit garder les mêmes mains."));
    // Adds up the tours of all the members, since the number of designated tours is the length of
    // the locked prefix. With two tours, indexes 0 and 1 must stay as they were and the rest may
    // move.
    int designes = 0;
    for (const int n : toursDesignesDu(a, json::texte(c, "id")))
        designes += n;
    for (int i = 0; i < designes && i < avant.size(); ++i)
        if (avant[i] != apres[i])
            refuserTontine(QStringLiteral("Une position déjà désignée ne peut pas changer."));
    changerCycle(a.serveur, json::texte(c, "id"), Json{{"participants", listeTontine(apres)}});
    noterEvenementTontine(a, c, QStringLiteral("ordre"), Json(), Json(), json::texte(a.parametres, "p_motif"));
    return Json();
}

// The member's hands whose pot is not designated yet (the last ones) are
// handed to the replacement, or dropped; a member with none left is served.
QStringList sansMainsLibresDe(
    const Appel &a, const Json &c, const QString &membre, const std::optional<QString> &remplacant)
{
    // Builds the new list without writing it; the caller stores it. The optional decides the
    // outcome: a value takes over each free hand in place, and nullopt removes it, which shortens
    // the list and so lowers the number of tours designer allows.
    const QStringList avant = participantsDu(c);
    int gardees = toursDesignesDu(a, json::texte(c, "id")).value(membre);
    if (!avant.contains(membre))
        refuserTontine(QStringLiteral("Ce membre ne participe pas au cycle."));
    // As many tours as hands means nothing is left to hand over. Past this test, at least one
    // entry is sure to change.
    if (gardees >= avant.count(membre))
        refuserTontine(QStringLiteral("Ce membre a déjà reçu sa cagnotte : il doit finir de cotiser."));
    QStringList apres;
    for (const QString &p : avant) {
        // The counter goes down only on the member's own entries, because the first condition
        // short-circuits for the others. With M, N, M, P and one tour for M, the first M is kept
        // and the second is replaced, or dropped to give M, N, P.
        if (p != membre || gardees-- > 0)
            apres << p;
        else if (remplacant)
            apres << *remplacant;
    }
    return apres;
}

// Passes the free hands of p_ancien to p_nouveau at the same positions, so the length of the list
// and the order of the others do not move. Hands already designated stay with the former member.
Json remplacerParticipant(const Appel &a)
{
    const Json c = cycleTontineGere(a);
    const QString ancien = json::valeurTexte(a.parametres, "p_ancien");
    const QString nouveau = json::valeurTexte(a.parametres, "p_nouveau");
    // Stays false when no member row has this id, so an unknown replacement and one from another
    // organisation get the same refusal.
    bool membre = false;
    for (const Json &m : a.serveur.lignesOu(QStringLiteral("membres"), QStringLiteral("id"), u8(nouveau)))
        membre = m.value("organisation_id", Json()) == c.value("organisation_id", Json());
    if (!membre || nouveau == ancien)
        refuserTontine(QStringLiteral("Remplaçant inconnu."));
    const QStringList apres = sansMainsLibresDe(a, c, ancien, nouveau);
    changerCycle(a.serveur, json::texte(c, "id"), Json{{"participants", listeTontine(apres)}});
    noterEvenementTontine(
        a, c, QStringLiteral("remplacement"), u8(ancien), u8(nouveau), json::texte(a.parametres, "p_motif"));
    return Json();
}

// Shares its rules with the replacement, but passes nullopt so the free hands disappear. A member
// with a designated hand and a free one keeps the first and remains in the cycle.
Json retirerParticipant(const Appel &a)
{
    const Json c = cycleTontineGere(a);
    const QString membre = json::valeurTexte(a.parametres, "p_membre");
    const QStringList apres = sansMainsLibresDe(a, c, membre, std::nullopt);
    changerCycle(a.serveur, json::texte(c, "id"), Json{{"participants", listeTontine(apres)}});
    noterEvenementTontine(a, c, QStringLiteral("retrait"), u8(membre), Json(), json::texte(a.parametres, "p_motif"));
    return Json();
}

// Adds a history line without touching the cycle. Only these two types are open to callers; the
// lines for parameters, order, replacement and withdrawal are written by the procedures that make
// those changes.
Json noterTontine(const Appel &a)
{
    const Json c = cycleTontineGere(a);
    const QString type = json::texte(a.parametres, "p_type");
    if (type != QLatin1String("defaillance") && type != QLatin1String("note"))
        refuserTontine(QStringLiteral("Type d'événement inconnu."));
    noterEvenementTontine(
        a, c, type, a.parametres.value("p_membre", Json()), Json(), json::texte(a.parametres, "p_motif"));
    return Json();
}

// Creates the tables that are missing, then registers the procedures. A table that already exists
// is left as it is, with its own defaults and access rule.
void schemaTontines(ServeurTest &s)
{
    for (const char *nom : {"tontines", "tontine_tours", "tontine_evenements"}) {
        if (s.aTable(QString::fromUtf8(nom)))
            continue;
        Table t;
        t.nom = QString::fromUtf8(nom);
        // The defaults are functions and not values, so an id or a time is made when needed
        // instead of being fixed when the table is set up.
        t.defauts = {{QStringLiteral("id"), [] { return Json(u8(ServeurTest::uuid())); }},
            {QStringLiteral("cree_le"), [] { return Json(u8(ServeurTest::maintenantIso())); }}};
        // The team reads them; only the procedures write them.
        t.securite = regleOrg(s, RegleOrg{});
        s.table(std::move(t));
    }
    if (!s.aTable(QStringLiteral("decisions"))) {
        Table t;
        t.nom = QStringLiteral("decisions");
        t.defauts = {{QStringLiteral("id"), [] { return Json(u8(ServeurTest::uuid())); }}};
        t.securite = regleOrg(s, RegleOrg{{QStringLiteral("reunion")}, {}, {}, {}});
        s.table(std::move(t));
    }
    // Registered without a key, unlike the others: it writes no history line, and repeating it
    // sets the same status again.
    s.procedure(QStringLiteral("changer_statut_tontine"), &changerStatut);
    // The rights check given beside each keyed procedure applies the same right as its body does.
    // When one of them changes, the other has to follow.
    procedureAvecCle(s, QStringLiteral("designer_beneficiaire"), &designer,
        [](const Appel &a) { exigerDesignateur(a, cycleDe(a)); });
    procedureAvecCle(s, QStringLiteral("creer_tontine"), &creerTontine, &exigerCreateurTontine);
    const Droits gerant = [](const Appel &a) { cycleAGerer(a); };
    // Each writes a history line: one per request.
    procedureAvecCle(s, QStringLiteral("parametrer_tontine"), &parametrerTontine,
        [](const Appel &a) { exigerDroit(a, cycleDe(a).value("organisation_id", Json()), QStringLiteral("caisse")); });
    procedureAvecCle(s, QStringLiteral("reordonner_tontine"), &reordonnerTontine, gerant);
    procedureAvecCle(s, QStringLiteral("remplacer_participant"), &remplacerParticipant, gerant);
    procedureAvecCle(s, QStringLiteral("retirer_participant"), &retirerParticipant, gerant);
    procedureAvecCle(s, QStringLiteral("noter_tontine"), &noterTontine, gerant);
}

// The demonstration (installed after the demo account, by name): a tontine
// group of six members, one with two hands, and a monthly cycle under way
// whose first tour is paid out and whose second is being collected.
void schemaVitrineTontines(ServeurTest &s)
{
    // Does nothing unless the demonstration is asked for by the environment and both the
    // organisations table and the demo account exist, so ordinary test runs start without these
    // rows.
    if (qEnvironmentVariable("NUVRA_SERVEUR_DEMO") != QLatin1String("1") || !s.aTable(QStringLiteral("organisations")))
        return;
    const serveur_test::Compte *demo = s.compte(QStringLiteral("demo@nuvra.test"));
    if (!demo)
        return;
    const auto id = [] { return Json(u8(ServeurTest::uuid())); };
    // Counts back from today: 35 gives the date 35 days ago. Relative dates keep the cycle looking
    // under way whenever the demonstration is started.
    const auto jour = [](int jours) { return Json(u8(QDate::currentDate().addDays(-jours).toString(Qt::ISODate))); };
    Json type;
    // Stays null when no organisation type has this code, and both groups are then seeded with a
    // null type.
    for (const Json &t : s.lignesOu(QStringLiteral("types_organisation"), QStringLiteral("code"), "tontine"))
        type = t.value("id", Json());
    const Json org = id();
    s.semer(QStringLiteral("organisations"),
        Json{{"id", org}, {"nom", "Likelemba Matonge"}, {"pays_code", "CD"}, {"devise_reference", "USD"},
            {"type_id", type}, {"variante", nullptr}, {"reglemente", false}, {"supprimee_le", nullptr},
            {"proprietaire_id", u8(demo->id)}, {"config", Json::object()},
            {"cree_le", u8(ServeurTest::maintenantIso())}});
    s.semer(QStringLiteral("equipe_org"),
        Json{{"id", id()}, {"organisation_id", org}, {"user_id", u8(demo->id)}, {"role", "proprietaire"},
            {"statut", "actif"}});
    for (const char *code : {"tontine", "caisse"})
        s.semer(QStringLiteral("organisation_modules"),
            Json{{"organisation_id", org}, {"module_code", code}, {"actif", true}});
    s.semer(QStringLiteral("caisses"),
        Json{{"id", id()}, {"organisation_id", org}, {"nom", "Caisse principale"}, {"type", "physique"},
            {"devise_code", "USD"}, {"actif", true}});
    s.semer(QStringLiteral("caisses"),
        Json{{"id", id()}, {"organisation_id", org}, {"nom", "M-Pesa du groupe"}, {"type", "mobile_money"},
            {"operateur", "M-Pesa"}, {"devise_code", "USD"}, {"actif", true}});
    const char *noms[] = {
        "Mireille Tshala", "Patrick Mutombo", "Nadine Kapinga", "Olivier Banza", "Rose Mujinga", "Serge Kalala"};
    QList<Json> membres;
    int numero = 1;
    for (const char *nom : noms) {
        membres << id();
        s.semer(QStringLiteral("membres"),
            Json{{"id", membres.last()}, {"organisation_id", org}, {"numero", numero++}, {"nom_complet", nom},
                {"actif", true}});
    }
    // Mireille holds two hands: seven tours.
    Json participants =
        Json::array({membres[0], membres[1], membres[2], membres[0], membres[3], membres[4], membres[5]});
    const Json cycle = id();
    s.semer(QStringLiteral("tontines"),
        Json{{"id", cycle}, {"organisation_id", org}, {"nom", "Likelemba 2026"}, {"montant", 50},
            {"devise_code", "USD"}, {"frequence", "mensuelle"}, {"mode_ordre", "fixe"}, {"participants", participants},
            {"date_debut", jour(35)}, {"statut", "active"}, {"penalite_retard", 5}, {"frais", 0},
            {"regles", {{"retard", "5 USD par semaine de retard."}}}, {"cree_le", u8(ServeurTest::maintenantIso())}});
    // Tour n goes to index n - 1, as designer does in fixed order: tour 1 to Mireille and tour 2
    // to Patrick. The tours agree with the list, so the next designation gives number 3.
    for (int n = 1; n <= 2; ++n)
        s.semer(QStringLiteral("tontine_tours"),
            Json{{"id", id()}, {"tontine_id", cycle}, {"organisation_id", org}, {"numero", n},
                {"beneficiaire_id", participants[size_t(n - 1)]}, {"enchere", 0}, {"frais", 0}});
    // The tontine_id and tour in the details tie a cash movement to its tour; the movement row has
    // no column of its own for them.
    const auto mouvement = [&](const char *type, const Json &membre, int tour, double montant, int jours) {
        s.semer(QStringLiteral("mouvements"),
            Json{{"id", id()}, {"organisation_id", org}, {"membre_id", membre}, {"type", type}, {"devise_code", "USD"},
                {"montant", montant}, {"cree_par", u8(demo->id)}, {"date_mouvement", jour(jours)},
                {"details", {{"tontine_id", cycle}, {"tour", tour}, {"tontine", "Likelemba 2026"}}}});
    };
    // A contribution is 50 per hand, so Mireille pays 100 for her two and the five others 50 each.
    // That makes 350, exactly the payout recorded one day later.
    for (int m = 0; m < 6; ++m)
        mouvement("cotisation_tontine", membres[m], 1, m == 0 ? 100 : 50, 34);
    mouvement("versement_tontine", membres[0], 1, 350, 33);
    // Three members have paid for the second tour: 150 out of the 350 expected. There is no payout
    // row, which leaves this tour in collection.
    for (int m = 1; m < 4; ++m)
        mouvement("cotisation_tontine", membres[m], 2, 50, 3);

    // A second group whose only cycle is finished: its home card shows the
    // steps to launch the next one.
    const Json org2 = id();
    s.semer(QStringLiteral("organisations"),
        Json{{"id", org2}, {"nom", "Tontine des Mamans de Lemba"}, {"pays_code", "CD"}, {"devise_reference", "USD"},
            {"type_id", type}, {"variante", nullptr}, {"reglemente", false}, {"supprimee_le", nullptr},
            {"proprietaire_id", u8(demo->id)}, {"config", Json::object()},
            {"cree_le", u8(ServeurTest::maintenantIso())}});
    s.semer(QStringLiteral("equipe_org"),
        Json{{"id", id()}, {"organisation_id", org2}, {"user_id", u8(demo->id)}, {"role", "proprietaire"},
            {"statut", "actif"}});
    for (const char *code : {"tontine", "caisse"})
        s.semer(QStringLiteral("organisation_modules"),
            Json{{"organisation_id", org2}, {"module_code", code}, {"actif", true}});
    s.semer(QStringLiteral("caisses"),
        Json{{"id", id()}, {"organisation_id", org2}, {"nom", "Caisse principale"}, {"type", "physique"},
            {"devise_code", "USD"}, {"actif", true}});
    const char *mamans[] = {"Béatrice Lokwa", "Jeanne Mbala", "Solange Nsimba", "Thérèse Kabedi"};
    QList<Json> membres2;
    // Member numbers restart at 1 because they belong to the organisation, not to the whole table.
    numero = 1;
    for (const char *nom : mamans) {
        membres2 << id();
        s.semer(QStringLiteral("membres"),
            Json{{"id", membres2.last()}, {"organisation_id", org2}, {"numero", numero++}, {"nom_complet", nom},
                {"actif", true}});
    }
    const Json fini = id();
    const Json participants2 = Json::array({membres2[0], membres2[1], membres2[2], membres2[3]});
    s.semer(QStringLiteral("tontines"),
        Json{{"id", fini}, {"organisation_id", org2}, {"nom", "Cycle 1"}, {"montant", 20}, {"devise_code", "USD"},
            {"frequence", "hebdomadaire"}, {"mode_ordre", "fixe"}, {"participants", participants2},
            {"date_debut", jour(60)}, {"statut", "terminee"}, {"penalite_retard", 0}, {"frais", 0},
            {"regles", Json::object()}, {"cree_le", u8(ServeurTest::maintenantIso())}});
    // Each of the four tours is complete: four contributions of 20, then a payout of 80 to the
    // member at index n - 1. The weekly step puts tour 1 at 53 days ago with its payout at 52, and
    // tour 4 at 32 and 31.
    for (int n = 1; n <= 4; ++n) {
        s.semer(QStringLiteral("tontine_tours"),
            Json{{"id", id()}, {"tontine_id", fini}, {"organisation_id", org2}, {"numero", n},
                {"beneficiaire_id", participants2[size_t(n - 1)]}, {"enchere", 0}, {"frais", 0}});
        for (const Json &m : participants2)
            s.semer(QStringLiteral("mouvements"),
                Json{{"id", id()}, {"organisation_id", org2}, {"membre_id", m}, {"type", "cotisation_tontine"},
                    {"devise_code", "USD"}, {"montant", 20}, {"cree_par", u8(demo->id)},
                    {"date_mouvement", jour(60 - 7 * n)},
                    {"details", {{"tontine_id", fini}, {"tour", n}, {"tontine", "Cycle 1"}}}});
        s.semer(QStringLiteral("mouvements"),
            Json{{"id", id()}, {"organisation_id", org2}, {"membre_id", participants2[size_t(n - 1)]},
                {"type", "versement_tontine"}, {"devise_code", "USD"}, {"montant", 80}, {"cree_par", u8(demo->id)},
                {"date_mouvement", jour(59 - 7 * n)},
                {"details", {{"tontine_id", fini}, {"tour", n}, {"tontine", "Cycle 1"}}}});
    }
}

} // namespace

NUVRA_SCHEMA_TEST(schemaTontines);
// This one also fills tables that the file does not create, such as membres, caisses and
// mouvements, so the schemas that make them have to be in place when it runs.
NUVRA_SCHEMA_TEST(schemaVitrineTontines);
