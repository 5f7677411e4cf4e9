#pragma once
// The cycle page's card "Gérer le cycle": fee and rules, order of passage,
// replacement, exceptional withdrawal, default notice (each a server
// procedure recorded in the cycle's history, never queued) and the history.

#include "base/json.h"
#include "platform/ui/controles.h"
#include "tontines/tontine.h"

#include <QHash>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;
namespace ui {
class DialogueSaisie;
}

class GestionCycleCarte : public ui::Carte
{
    Q_OBJECT
public:
    GestionCycleCarte(EtatTontine etat, QHash<QString, QString> noms, Json membres, std::function<void()> recharger,
        QWidget *parent = nullptr);

    QCoro::Task<> parametres();
    QCoro::Task<> ordre();
    QCoro::Task<> remplacer();
    QCoro::Task<> retirer();
    QCoro::Task<> defaillance();
    QCoro::Task<> historique();

    // Opens d and runs the procedure with the parameters read at each try
    // while d stays open: a refusal (a text over its bound, the server) is
    // said in d with what was typed kept; done, d closes, then the success
    // text and the page's reload. d is deleted later either way.
    QCoro::Task<> envoyerOuvert(
        ui::DialogueSaisie *d, QString procedure, std::function<Json()> parametres, QString succes);
    // The same call's refusal as a sentence, none once done (nothing shown).
    QCoro::Task<std::optional<QString>> refusAppel(QString procedure, Json parametres);
    // A motive asked (trimmed), then the procedure called with the
    // parameters made of it while the dialog stays open: a refusal is said
    // there with the motive kept; done, its success text and the reload.
    QCoro::Task<> demander(QString titre, QString exemple, QString procedure,
        std::function<Json(const QString &)> parametres, QString succes);
    // One of the candidates; none when dismissed.
    QCoro::Task<std::optional<QString>> membre(QString titre, QStringList ids, QHash<QString, QString> libelles);

private:
    QString cycleId() const;
    EtatTontine m_etat;
    QHash<QString, QString> m_noms;
    Json m_membres;
    std::function<void()> m_recharger;
};
