// What the queue refuses before a gesture is queued because the server would
// refuse it at sync: a row inside the organisation's closed period, a
// reference to a row the organisation does not hold. Every type of
// operation goes through the queue's one gate; a refused gesture leaves
// nothing queued, and a legitimate one (a row it creates itself, one queued
// before it, one the device holds) passes.
#include "base/erreurs.h"
#include "core/file_recevable.h"
#include "core/horsligne.h"
#include "core/operations.h"
#include "support/attente.h"
#include "support/environnement.h"

#include <QtTest>

namespace {

// The rows a fixture's operation names: o1's, or one of them o2's.
struct Noms
{
    // The defaults are rows that stocker() writes for o1. The same letters followed by 2 are o2's
    // rows, so changing one id is enough to make a reference foreign.
    std::string membre = "m1", credit = "c1", caisse = "k1", fonds = "f1", reunion = "r1";
};

// ISO text, so it goes into the JSON rows as it is. kClose spells the same day as 10/05/2024, and
// the two must change together.
const char *const kAujourdhui = "2024-05-10"; // the fixture's clock

// The row names a member and a day but carries no id and no credit, cash box or fund; the cases
// that need one add it afterwards.
Json ligneArgent(const Noms &n, const char *type)
{
    return Json{{"organisation_id", "o1"}, {"membre_id", n.membre}, {"type", type}, {"devise_code", "CDF"},
        {"montant", 1000}, {"date_mouvement", kAujourdhui}};
}

// One operation of each type, as its page builds it, dated today.
struct Cas
{
    // Matched against the codes of operations::types() by casDe(), so it must be spelled exactly
    // as there.
    const char *type;
    // A plain function pointer: the lambdas of the table capture nothing and convert to it.
    // Whatever varies must therefore come in through Noms.
    Json (*faire)(const Noms &);
    // The reference made another organisation's, and its sentence; none
    // for a type whose rows name nothing.
    const char *etrangere;
    // Null means that the foreign run expects the operation to be queued, since chaqueType_data()
    // turns it into an empty sentence.
    const char *phrase;
    // Whether a row of it holds a day a closed period holds.
    bool datee;
};

// Needs one entry for each code in operations::types(); a code without one makes chaqueType()
// fail. In each entry only the column named in etrangere should follow Noms to a foreign row, so
// that the expected sentence has a single cause.
const Cas kCas[] = {
    {"membre",
        [](const Noms &) {
            return operations::membre("o1", Json{{"nom_complet", "Amani Kavira"}});
        },
        nullptr, nullptr, false},
    {"membre_maj",
        [](const Noms &n) {
            return operations::membreMaj("o1", qs(n.membre), Json{{"telephone", "0990000000"}});
        },
        nullptr, nullptr, false},
    {"reunion",
        [](const Noms &n) {
            // The meeting rN is created by the operation itself and is not among the stored rows.
            // The member id goes into both the attendance and the savings row, so a foreign member
            // appears in both.
            return operations::reunion("o1",
                Json{{"id", "rN"}, {"organisation_id", "o1"}, {"date_reunion", kAujourdhui}},
                Json::array({Json{{"reunion_id", "rN"}, {"membre_id", n.membre}, {"statut", "present"}}}),
                Json::array({ligneArgent(n, "epargne")}));
        },
        "membre_id", "Membre introuvable dans cette organisation.", true},
    {"credit",
        [](const Noms &n) {
            // Built from default names, so the disbursement keeps member m1 and only the credit
            // row can carry the foreign one. Its credit_id, cN, is the credit created by this same
            // operation and must not be taken for an unknown row.
            Json m = ligneArgent(Noms{}, "decaissement");
            m["credit_id"] = "cN";
            return operations::credit("o1",
                Json{{"id", "cN"}, {"organisation_id", "o1"}, {"membre_id", n.membre}, {"date_octroi", kAujourdhui}},
                std::move(m));
        },
        "membre_id", "Membre introuvable dans cette organisation.", true},
    {"remboursement",
        [](const Noms &n) {
            Json m = ligneArgent(Noms{}, "remboursement");
            m["credit_id"] = n.credit;
            // The credit given as argument stays c1; only the credit_id inside the movement
            // changes to c2 in the foreign run, so the refusal comes from reading the rows.
            return operations::remboursement("o1", QStringLiteral("c1"), Json::array({m}), false);
        },
        "credit_id", "Crédit introuvable dans cette organisation.", true},
    {"mouvements",
        [](const Noms &n) {
            Json m = ligneArgent(Noms{}, "depense");
            m["caisse_id"] = n.caisse;
            // The fund stays o1's own, leaving the cash box as the only reference that can be
            // refused here. Foreign funds are tried in lots_data().
            m["fonds_id"] = "f1";
            return operations::mouvements("o1", Json::array({m}));
        },
        "caisse_id", "Caisse introuvable dans cette organisation.", true},
    {"org_config",
        [](const Noms &) {
            return operations::orgConfig("o1", Json{{"devise", "CDF"}});
        },
        nullptr, nullptr, false},
    {"org_maj",
        [](const Noms &) {
            return operations::orgMaj("o1", Json{{"nom", "Tuungane"}});
        },
        nullptr, nullptr, false},
    {"comptage",
        [](const Noms &n) {
            return operations::comptage("o1",
                Json{{"organisation_id", "o1"}, {"caisse_id", n.caisse}, {"date_comptage", kAujourdhui},
                    {"solde_compte", 1000}});
        },
        "caisse_id", "Caisse introuvable dans cette organisation.", true},
    {"caisse",
        [](const Noms &) {
            return operations::caisse("o1", Json{{"organisation_id", "o1"}, {"nom", "Coffre"}});
        },
        nullptr, nullptr, false},
    {"taux",
        [](const Noms &) {
            // Dated as the rates page dates it: a rate takes effect on a day
            // a closed period holds.
            return operations::taux("o1",
                Json{{"organisation_id", "o1"}, {"devise_source", "USD"}, {"devise_cible", "CDF"}, {"taux", 2800},
                    {"date_effet", kAujourdhui}});
        },
        nullptr, nullptr, true},
    {"devise_org", [](const Noms &) { return operations::deviseOrg("o1", QStringLiteral("USD")); }, nullptr, nullptr,
        false},
    {"recus",
        [](const Noms &n) {
            // A receipt row carries no day, so it is queued even when the period is closed through
            // today. The member stays m1 while the meeting varies.
            return operations::recus("o1",
                Json::array({Json{
                    {"organisation_id", "o1"}, {"membre_id", "m1"}, {"reunion_id", n.reunion}, {"titre", "Reçu"}}}));
        },
        "reunion_id", "Réunion introuvable dans cette organisation.", false},
    {"recu",
        [](const Noms &n) {
            return operations::recu("o1", Json{{"organisation_id", "o1"}, {"membre_id", n.membre}, {"canal", "sms"}});
        },
        "membre_id", "Membre introuvable dans cette organisation.", false},
    {"preuve",
        [](const Noms &) {
            return operations::preuve(
                "o1", Json{{"organisation_id", "o1"}, {"canal", "mobile"}, {"reference", "TX42"}});
        },
        nullptr, nullptr, false},
    {"validation",
        [](const Noms &n) {
            // The outer row has no day of its own: what a closed period holds is the withdrawal
            // nested in contenu, dated today. The foreign member is set on the outer row only, the
            // nested one keeping m1.
            return operations::validation("o1",
                Json{{"organisation_id", "o1"}, {"membre_id", n.membre}, {"montant", 1000}, {"devise_code", "CDF"},
                    {"contenu", Json::array({ligneArgent(Noms{}, "retrait")})}});
        },
        "membre_id", "Membre introuvable dans cette organisation.", true},
    // An entry names no row: its lines name accounts.
    {"ecriture",
        [](const Noms &) {
            return operations::ecriture("o1",
                Json{{"organisation_id", "o1"}, {"date_ecriture", kAujourdhui}, {"libelle", "Report"},
                    {"devise_code", "CDF"}, {"lignes", Json::array()}});
        },
        nullptr, nullptr, true},
};

const Cas *casDe(const QString &type)
{
    for (const Cas &c : kCas)
        if (type == QLatin1String(c.type))
            return &c;
    // Null tells the callers that the type has no case; both test for it before using the result.
    return nullptr;
}

// Starts from o1's names and replaces the one that the column designates, so the other references
// stay valid and cannot cause the refusal.
Noms nomsAvecEtrangere(const char *colonne)
{
    Noms n;
    // A case without a foreign column passes null, and building a string_view from a null pointer
    // is undefined; the empty text matches none of the names below.
    const std::string_view c = colonne ? colonne : "";
    if (c == "membre_id")
        n.membre = "m2";
    if (c == "credit_id")
        n.credit = "c2";
    if (c == "caisse_id")
        n.caisse = "k2";
    if (c == "fonds_id")
        n.fonds = "f2";
    if (c == "reunion_id")
        n.reunion = "r2";
    return n;
}

// Two closings, of which x2 is the later one by le and the one that counts. With jusquAu at
// 1900-01-01 the period is open again, although x1 still says 2024-03-31: taking the furthest date
// instead of the latest closing would refuse the row "réouverte".
Json cloture(const char *jusquAu)
{
    return Json::array({Json{{"id", "x1"}, {"le", "2024-05-01T09:00:00Z"}, {"jusqu_au", "2024-03-31"}},
        Json{{"id", "x2"}, {"le", "2024-05-09T09:00:00Z"}, {"jusqu_au", jusquAu}}});
}

// The two organisations as the device stores them; o1 closed through
// jusquAu.
void stocker(const char *jusquAu)
{
    Local::ecrire(QStringLiteral("org_o1"),
        Json{{"m", Json::array({Json{{"id", "m1"}, {"numero", 1}, {"nom_complet", "Amani Kavira"}}})},
            {"cr", Json::array({Json{{"id", "c1"}, {"membre_id", "m1"}, {"statut", "en_cours"}}})},
            {"caisses", Json::array({Json{{"id", "k1"}, {"nom", "Caisse"}}})},
            {"fonds", Json::array({Json{{"id", "f1"}, {"nom", "Fonds"}}})},
            {"reun", Json::array({Json{{"id", "r1"}, {"numero", 1}, {"date_reunion", "2024-05-01"}}})},
            {"clot", cloture(jusquAu)}, {"mv", Json::array()}});
    // The foreign ids exist on the device, but under o2. A lookup across all stored organisations
    // would find them and wrongly accept the operation.
    Local::ecrire(QStringLiteral("org_o2"),
        Json{{"m", Json::array({Json{{"id", "m2"}}})}, {"cr", Json::array({Json{{"id", "c2"}}})},
            {"caisses", Json::array({Json{{"id", "k2"}}})}, {"fonds", Json::array({Json{{"id", "f2"}}})},
            {"reun", Json::array({Json{{"id", "r2"}}})}, {"mv", Json::array()}});
    // The fund fb1 is stored here alone and is absent from o1's own list of funds, so a movement
    // on it passes only if the donors are consulted too.
    Local::ecrire(QStringLiteral("bailleurs_o1"), Json::array({Json{{"id", "b1"}, {"fonds_id", "fb1"}}}));
}

// Fits only a closing through 2024-05-10; a row closed through another day has to spell out its
// own sentence.
const QString kClose = QStringLiteral(
    "La période jusqu'au 10/05/2024 est clôturée : choisis une date après, ou demande au propriétaire de la rouvrir.");

// The sentence the queue refused the gesture with, or an empty text when
// it was queued.
QString empiler(Json operations)
{
    // The pointer is null when the operations were queued. Otherwise it holds the exception, which
    // has to be thrown again below to find its type and message.
    const std::exception_ptr e = attente::echec(Local::empilerPlusieurs(std::move(operations)));
    if (!e)
        return {};
    try {
        std::rethrow_exception(e);
    } catch (const Refus &r) {
        return r.message();
    } catch (const std::exception &x) {
        // The prefix keeps an unexpected exception from matching an expected sentence, and shows
        // its text in the failed comparison.
        return QStringLiteral("autre erreur : ") + QString::fromUtf8(x.what());
    }
    return {};
}

} // namespace

class TestFileRecevable : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs init() and cleanup() around each data row, not once per slot. The queue sizes
    // expected below count on that new environment, as rows queued by an earlier run would add to
    // them.
    void init() { m_env = std::make_unique<EnvironnementTest>(); }
    void cleanup() { m_env.reset(); }

    // Every type the sync knows, in its three states: dated the day after
    // the closing and naming its organisation's rows (queued); closed
    // through today (refused when a row holds a day); naming another
    // organisation's row (refused when a row names one).
    void chaqueType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("etat");
        QTest::addColumn<QString>("attendu");
        // Walks the types known to the sync rather than kCas, so a type added there without a case
        // here shows up as a failing row instead of going unnoticed.
        for (const operations::Type &t : operations::types()) {
            const QString type = QString::fromLatin1(t.code);
            const Cas *c = casDe(type);
            if (!c)
                QTest::newRow(t.code) << type << QStringLiteral("sans cas") << QString();
            if (!c)
                continue;
            const QByteArray nom(t.code);
            QTest::newRow(nom + " ouverte") << type << QStringLiteral("ouverte") << QString();
            // An undated type is expected to be queued even under the closing: the period blocks
            // rows that hold a day, not the whole organisation.
            QTest::newRow(nom + " close") << type << QStringLiteral("close") << (c->datee ? kClose : QString());
            QTest::newRow(nom + " étrangère")
                << type << QStringLiteral("etrangere") << (c->phrase ? QString::fromUtf8(c->phrase) : QString());
        }
    }
    void chaqueType()
    {
        QFETCH(QString, type);
        QFETCH(QString, etat);
        QFETCH(QString, attendu);
        const Cas *c = casDe(type);
        // Must come before c->faire, which would go through a null pointer; QFAIL leaves the slot
        // at once.
        if (!c)
            QFAIL(qPrintable(QStringLiteral("le type « %1 » n'a pas de cas ici").arg(type)));
        // The last closed day is included. Rows are dated 2024-05-10, so a closing through that
        // day refuses them and one through 2024-05-09 lets them pass by a single day.
        stocker(etat == QLatin1String("close") ? "2024-05-10" : "2024-05-09");
        const Json op = c->faire(etat == QLatin1String("etrangere") ? nomsAvecEtrangere(c->etrangere) : Noms{});
        QCOMPARE(empiler(Json::array({op})), attendu);
        // Each run queues one operation at most: the size is 1 when no sentence is expected and 0
        // after a refusal.
        QCOMPARE(Local::file().size(), size_t(attendu.isEmpty() ? 1 : 0));
    }

    // What must pass: a row the gesture creates itself or queued earlier, a
    // donor's fund, what the device does not hold; and how a row without a
    // day is dated.
    void lots_data()
    {
        QTest::addColumn<QString>("cloture");
        QTest::addColumn<QString>("avant"); // queued before, a gesture of its own
        QTest::addColumn<QString>("lot");
        QTest::addColumn<QString>("attendu");
        const QString ouverte = QStringLiteral("2024-05-09");
        // %1 is the row's id and %2 its further fields. These start with their own comma, so an
        // empty text also leaves valid JSON.
        const QString mv = QStringLiteral(
            R"({"id":"%1","organisation_id":"o1","type":"epargne","devise_code":"CDF","montant":500%2})");
        const QString membreN = QStringLiteral(
            R"({"type":"membre","org":"o1","membre":{"id":"mN","organisation_id":"o1","nom_complet":"Neema"}})");
        const QString epargneN = QStringLiteral(R"({"type":"mouvements","org":"o1","mouvements":[%1]})")
                                     .arg(mv.arg(QStringLiteral("e1"),
                                         QStringLiteral(R"(,"membre_id":"mN","date_mouvement":"2024-05-10")")));
        QTest::newRow("membre du même lot")
            << ouverte << QString() << QStringLiteral("[%1,%2]").arg(membreN, epargneN) << QString();
        // The member is not in the stored copy of o1, only in the queue, so pending operations
        // have to be searched as well.
        QTest::newRow("membre en attente dans la file")
            << ouverte << membreN << QStringLiteral("[%1]").arg(epargneN) << QString();
        // The same two operations as in the first row, in reverse. The saving comes before the
        // member it names, so it is refused, and the member's own operation is not queued either.
        QTest::newRow("membre d'un lot suivant")
            << ouverte << QString() << QStringLiteral("[%1,%2]").arg(epargneN, membreN)
            << QStringLiteral("Membre introuvable dans cette organisation.");
        QTest::newRow("fonds d'un bailleur")
            << ouverte << QString()
            << QStringLiteral(R"([{"type":"mouvements","org":"o1","mouvements":[%1]}])")
                   .arg(mv.arg(
                       QStringLiteral("e2"), QStringLiteral(R"(,"fonds_id":"fb1","date_mouvement":"2024-05-10")")))
            << QString();
        QTest::newRow("fonds d'une autre organisation")
            << ouverte << QString()
            << QStringLiteral(R"([{"type":"mouvements","org":"o1","mouvements":[%1]}])")
                   .arg(mv.arg(
                       QStringLiteral("e3"), QStringLiteral(R"(,"fonds_id":"f2","date_mouvement":"2024-05-10")")))
            << QStringLiteral("Fonds introuvable dans cette organisation.");
        // No stored copy holds t9 or any list of tontines, so the device cannot tell whether it
        // exists; such a reference is let through instead of being refused as unknown.
        QTest::newRow("cycle de tontine que l'appareil ne garde pas")
            << ouverte << QString()
            << QStringLiteral(R"([{"type":"mouvements","org":"o1","mouvements":[%1]}])")
                   .arg(mv.arg(QStringLiteral("e4"),
                       QStringLiteral(R"(,"details":{"tontine_id":"t9"},"date_mouvement":"2024-05-10")")))
            << QString();
        // Nothing is stored for o9, so there is no list to check m2 against. The member passes
        // here, though under o1 the same id is refused.
        QTest::newRow("organisation sans copie")
            << ouverte << QString()
            << QStringLiteral(R"([{"type":"mouvements","org":"o9","mouvements":[%1]}])")
                   .arg(mv.arg(QStringLiteral("e5"), QStringLiteral(R"(,"organisation_id":"o9","membre_id":"m2")")))
            << QString();
        // A movement without a day takes its meeting's…
        QTest::newRow("réunion après la clôture, mouvement sans jour")
            << QStringLiteral("2024-05-10") << QString()
            << QStringLiteral(
                   R"([{"type":"reunion","org":"o1","reunion":{"id":"rN","organisation_id":"o1","date_reunion":"2024-05-11"},"presences":[],"mouvements":[%1]}])")
                   .arg(mv.arg(QStringLiteral("e6"), QStringLiteral(R"(,"reunion_id":"rN")")))
            << QString();
        // The batch has no movement, so the refusal rests on the meeting's own day, 2 May, which
        // lies before the closing of 10 May.
        QTest::newRow("réunion dans la période close")
            << QStringLiteral("2024-05-10") << QString()
            << QStringLiteral(
                   R"([{"type":"reunion","org":"o1","reunion":{"id":"rN","organisation_id":"o1","date_reunion":"2024-05-02"},"presences":[],"mouvements":[]}])")
            << kClose;
        // … else today's.
        QTest::newRow("mouvement sans jour, clôture jusqu'à aujourd'hui")
            << QStringLiteral("2024-05-10") << QString()
            << QStringLiteral(R"([{"type":"mouvements","org":"o1","mouvements":[%1]}])")
                   .arg(mv.arg(QStringLiteral("e7"), QString()))
            << kClose;
        // Both 11 May and today, 10 May, come after the closing of 30 April. The refusal therefore
        // shows that a day not written as yyyy-MM-dd is neither guessed nor replaced by today's
        // while a closing applies.
        QTest::newRow("jour illisible pendant une clôture")
            << QStringLiteral("2024-04-30") << QString()
            << QStringLiteral(R"([{"type":"mouvements","org":"o1","mouvements":[%1]}])")
                   .arg(mv.arg(QStringLiteral("e8"), QStringLiteral(R"(,"date_mouvement":"2024-5-11")")))
            << QStringLiteral("La période jusqu'au 30/04/2024 est clôturée : choisis une date après, ou demande au "
                              "propriétaire de la rouvrir.");
        QTest::newRow("réouverte") << QStringLiteral("1900-01-01") << QString()
                                   << QStringLiteral(R"([{"type":"mouvements","org":"o1","mouvements":[%1]}])")
                                          .arg(mv.arg(QStringLiteral("e9"),
                                              QStringLiteral(R"(,"date_mouvement":"2020-01-01")")))
                                   << QString();
    }
    void lots()
    {
        QFETCH(QString, cloture);
        QFETCH(QString, avant);
        QFETCH(QString, lot);
        QFETCH(QString, attendu);
        // The bytes from qPrintable last until the end of this statement, which is enough because
        // stocker() puts them into JSON before it returns.
        stocker(qPrintable(cloture));
        // The earlier operation is written as a bare object and wrapped in an array here. It must
        // be accepted itself, or the row would prove nothing about the batch that follows.
        if (!avant.isEmpty())
            QCOMPARE(empiler(Json::array({json::decoder(avant)})), QString());
        const size_t deja = Local::file().size();
        QCOMPARE(empiler(json::decoder(lot)), attendu);
        // A batch is queued whole or not at all. "membre du même lot" goes from 0 to 2; "membre en
        // attente dans la file" from 1 to 2; a refused batch leaves the earlier count as it was.
        QCOMPARE(Local::file().size(), deja + (attendu.isEmpty() ? json::decoder(lot).size() : 0));
    }

private:
    // Emptied in cleanup() so that one environment is destroyed before the next is built;
    // assigning over it in init() alone would build the new one first.
    std::unique_ptr<EnvironnementTest> m_env;
};

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestFileRecevable)
#include "tst_file_recevable.moc"
