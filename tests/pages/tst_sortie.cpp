// The steps of a money form around "Sortie au-delà du solde" and its
// saving, the form held open: the question asked once the form is accepted
// with a decision; declined, or the saving refused, the form stays as it was
// left with the sentence; accepted and saved, the form let go; cancelled,
// undecided or its page gone, nothing more asked, saved nor touched.
#include "pages/sortie.h"
#include "platform/ui/dialogues.h"
#include "support/attente.h"
#include "support/delais.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

namespace {

// The question as a form asks it: declined, the sentence the form comes
// back with.
QCoro::Task<std::optional<QString>> demanderSortie(QPointer<QWidget> contexte)
{
    auto question = pages::confirmerSortie(contexte, QStringLiteral("La caisse n'a que 100 : continuer quand même ?"));
    const bool oui = co_await std::move(question);
    if (!oui)
        co_return QStringLiteral("La caisse n'a que 100 : sortie non confirmée.");
    co_return std::nullopt;
}

// The question shown over page, once.
QDialog *question(QWidget *page)
{
    QDialog *q = nullptr;
    const bool vue = QTest::qWaitFor(
        [&]() {
            q = page->findChild<QDialog *>(QStringLiteral("dialogueSortie"));
            return q && q->isVisible() && !q->property("repondue").toBool();
        },
        NUVRA_ATTENTE_MS);
    if (vue)
        q->setProperty("repondue", true);
    return vue ? q : nullptr;
}

} // namespace

class TestSortie : public QObject
{
    Q_OBJECT
    std::unique_ptr<EnvironnementPages> m_env;
    std::unique_ptr<QWidget> m_page;
    QPointer<ui::DialogueSaisie> m_form;
    QLineEdit *m_montant = nullptr;
    bool m_decide = true;
    // The saving's refusals to come, in turn; then it saves.
    QStringList m_refusEnregistrement;
    int m_enregistrements = 0;

    QCoro::Task<bool> ouvrir()
    {
        m_form = new ui::DialogueSaisie(m_page.get(), QStringLiteral("Dépense"), QString(), QStringLiteral("Valider"));
        m_montant = m_form->ajouterChamp(QStringLiteral("Montant"));
        pages::EtapesSaisie etapes;
        etapes.retenir = [this]() { return m_decide; };
        etapes.confirmer = [this]() { return demanderSortie(m_page.get()); };
        etapes.enregistrer = [this]() -> QCoro::Task<std::optional<QString>> {
            std::optional<QString> refus;
            if (!m_refusEnregistrement.isEmpty())
                refus = m_refusEnregistrement.takeFirst();
            else
                ++m_enregistrements;
            return enregistrer(refus);
        };
        return pages::attendreSaisie(m_page.get(), m_form->tenue(), std::move(etapes));
    }

    static QCoro::Task<std::optional<QString>> enregistrer(std::optional<QString> refus) { co_return refus; }

private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        m_page = std::make_unique<QWidget>();
        pages::montrer(m_page.get(), {800, 600});
        m_decide = true;
        m_refusEnregistrement.clear();
        m_enregistrements = 0;
    }
    void cleanup()
    {
        m_page.reset();
        m_env.reset();
    }

    // Declined, then accepted: the form comes back as it was left, with
    // the sentence; the second "Valider" asks again, and a yes lets it go.
    void refuseePuisAcceptee()
    {
        auto t = ouvrir();
        QTRY_VERIFY(m_form->isVisible());
        m_montant->setText(QStringLiteral("600"));
        m_form->accept();
        QDialog *q = question(m_page.get());
        QVERIFY(q);
        QStringList textes;
        for (const QLabel *l : q->findChildren<QLabel *>())
            textes << l->text();
        QVERIFY2(textes.contains(QStringLiteral("Sortie au-delà du solde")), qPrintable(textes.join(u'|')));
        q->reject();
        QTRY_VERIFY(m_form && !m_form->gesteEnCours());
        QVERIFY(m_form->isVisible());
        QCOMPARE(m_form->erreur()->text(), QStringLiteral("La caisse n'a que 100 : sortie non confirmée."));
        QCOMPARE(m_montant->text(), QStringLiteral("600"));
        pages::capturer(m_form, QStringLiteral("sortie_formulaire_rouvert"));

        m_form->accept();
        q = question(m_page.get());
        QVERIFY(q);
        q->accept();
        QVERIFY(attendre(std::move(t)));
        QTRY_VERIFY(!m_form);
        QCOMPARE(m_enregistrements, 1);
    }

    // The saving refused (a closed period, the queue's rule): the form
    // stays open with the amount and the one sentence, nothing saved; the
    // next "Valider" saves once.
    void enregistrementRefuse()
    {
        m_refusEnregistrement << QStringLiteral("La période jusqu'au 31/03/2025 est clôturée : demande au "
                                                "propriétaire de la rouvrir.");
        auto t = ouvrir();
        QTRY_VERIFY(m_form->isVisible());
        m_montant->setText(QStringLiteral("600"));
        m_form->accept();
        QDialog *q = question(m_page.get());
        QVERIFY(q);
        q->accept();
        QTRY_VERIFY(m_form && !m_form->gesteEnCours());
        QVERIFY(m_form->isVisible());
        QCOMPARE(m_form->erreur()->text(),
            QStringLiteral("La période jusqu'au 31/03/2025 est clôturée : demande au propriétaire de la rouvrir."));
        QCOMPARE(m_montant->text(), QStringLiteral("600"));
        QCOMPARE(m_enregistrements, 0);
        m_form->accept();
        q = question(m_page.get());
        QVERIFY(q);
        q->accept();
        QVERIFY(attendre(std::move(t)));
        QTRY_VERIFY(!m_form);
        QCOMPARE(m_enregistrements, 1);
    }

    // Every way out but a confirmed one gives false: the form cancelled or
    // left without a decision (let go, nothing asked), or the page closed
    // while the question is open (nothing touched: no sentence shown).
    void sansSortie_data()
    {
        QTest::addColumn<QString>("cas");
        QTest::newRow("annulée") << "annulee";
        QTest::newRow("sans décision") << "indecise";
        QTest::newRow("page fermée pendant la question") << "fermee";
    }
    void sansSortie()
    {
        QFETCH(QString, cas);
        m_decide = cas != u"indecise";
        auto t = ouvrir();
        QTRY_VERIFY(m_form->isVisible());
        if (cas == u"annulee") {
            m_form->reject();
        } else {
            m_form->accept();
            if (cas == u"fermee") {
                QVERIFY(question(m_page.get()));
                m_page.reset();
            }
        }
        QVERIFY(!attendre(std::move(t)));
        QTRY_VERIFY(!m_form);
        QCOMPARE(m_enregistrements, 0);
        if (m_page)
            QVERIFY(!m_page->findChild<QDialog *>(QStringLiteral("dialogueSortie")));
    }
};

NUVRA_TEST_MAIN(TestSortie)
#include "tst_sortie.moc"
