#pragma once
#include <QString>
#include <QVariantMap>

class QWidget;

namespace tarvo {

// The dispatch sheet ("report/st.rmf") and the return sheet ("report/stjc.rmf"): one dispatch
// copied into the print table x_pcdjbdy, which the sheet's template reads.

// Refills x_pcdjbdy with the dispatch of x_pcdjb whose iid is given, in one transaction. A
// dispatch not stored (iid 0 or unknown, or the key holding another number than the `djh`
// shown) reads as zero numbers, empty texts and no dates.
// The return data comes as last saved: no end time leaves the hours empty, an end reading of
// 0 leaves the reading and the distance empty; missing fees print as 0. The return sheet
// also writes the end date and time (jsdrq).
// `shown` holds the values a dialog shows, by column name (sqdrq, qsbds, glf, ...); they
// replace the stored ones, so that an unsaved or changed dispatch prints as shown. The end
// time, hours, end reading and distance are always the stored ones.
void fillDispatchSheet(qint64 dispatchIid, bool returnSheet, const QVariantMap& shown = {});

// Fills the print table and shows the sheet's preview. Nothing is saved to x_pcdjb.
void printDispatchSheet(QWidget* owner, qint64 dispatchIid, bool returnSheet,
                        const QVariantMap& shown = {});

// Opens the sheet's template in the report designer over the row printed last.
void designDispatchSheet(QWidget* owner, bool returnSheet);

}  // namespace tarvo
