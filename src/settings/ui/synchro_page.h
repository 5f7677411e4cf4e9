#pragma once
// "Synchronisation" (what waits, what was refused, the three actions on the
// offline store) and "Opérations du téléphone" (the three lists it keeps).

#include "base/json.h"
#include "settings/ui/elements.h"

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class SynchroPage : public reglages::PageReglage
{
    Q_OBJECT
public:
    explicit SynchroPage(QWidget *parent = nullptr);

    // Runs one store action under the busy flag, then shows message (or the
    // error's sentence).
    QCoro::Task<> faire(std::function<QCoro::Task<>()> action, QString message);
    QCoro::Task<> toutRecharger();
    bool occupe() const { return m_occupe; }

protected:
    void construire() override;

private:
    bool m_occupe = false;
};

class OperationsLocalesPage : public reglages::PageReglage
{
    Q_OBJECT
public:
    explicit OperationsLocalesPage(QWidget *parent = nullptr);

    // The three lists: pending ("file"), refused ("echecs"), sent ("envoyes").
    struct Listes
    {
        Json file, echecs, envoyes;
    };
    static Listes charger();
    // Refresh (F5): a sync pass, then the lists again; a failed pass keeps
    // the lists shown.
    QCoro::Task<> actualiser();
    // A refused operation that could not be read back as stored: after the
    // person confirms, it leaves the refused ones (it can never be sent).
    QCoro::Task<> retirer(Json op);

protected:
    void construire() override;

private:
    void ligne(
        const Json &op, ui::Icone icone, const QColor &couleur, const QString &texte, const QString &detail = {});
    std::optional<Listes> m_listes;
};
