#pragma once

#include "editorial/taxonomy_editor_page.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QAbstractButton;

namespace korvath {

class FormTextField;
class LoadStateView;
class PortalClient;

// The form of one hashtag: its title, created or renamed. It keeps the owner the list handed
// over. A save refused or failed for sure can be sent again as it is; one whose outcome is
// unknown makes the form final, with the way back to the list, which is read again; closes with
// true after a save. A failure is told where the user acted: a read's in place of the form, a
// save's at the footer, each with the way to read the hashtag again, which asks before it
// replaces what was typed.
class HashtagEditor : public TaxonomyEditorPage
{
    Q_OBJECT

public:
    HashtagEditor(PortalClient *client, std::optional<qint64> hashtagId, std::optional<QString> owner,
                  QWidget *parent = nullptr);

    ~HashtagEditor() override;

    FormTextField *titleField() const { return m_title; }
    // The way to read the hashtag again, beside the failure shown; null while no failure is.
    QAbstractButton *reloadButton() const;

protected:
    QCoro::Task<bool> read() override;
    QWidget *firstInvalid() override;
    QByteArray saveBody() const override;
    QByteArray formSnapshot() const override;
    void refreshFields() override;
    void refreshReadState(bool atFooter) override;
    bool offersReload() const override;

private:
    std::optional<qint64> m_hashtagId;

    FormTextField *m_title;
    LoadStateView *m_loadState;
};

} // namespace korvath
