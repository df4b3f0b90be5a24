#pragma once

#include "core/net/endpoint.h"

// The endpoints of the corporate back office, all signed in. The saves of the registers, the
// policy, the metrics and the assets answer with the saved record's receipt. The assets' photos and the private
// documents' download and upload are core's (core/net/core_endpoints.h), the members' pages in
// corporate/members/members_endpoints.h.
namespace korvath::corporate::endpoints {

// The registers: each reads a page of its records and saves a draft.
inline constexpr Endpoint boardTerms = Endpoint::get(u"Corporate/GetTerms").signedIn();
inline constexpr Endpoint saveBoardTerm = Endpoint::post(u"Corporate/SaveTerm").signedIn().repliesReceipt();
inline constexpr Endpoint appointments = Endpoint::get(u"Corporate/GetAppointments").signedIn();
inline constexpr Endpoint saveAppointment = Endpoint::post(u"Corporate/SaveAppointment").signedIn().repliesReceipt();
inline constexpr Endpoint elections = Endpoint::get(u"Corporate/GetElections").signedIn();
inline constexpr Endpoint saveElection = Endpoint::post(u"Corporate/SaveElection").signedIn().repliesReceipt();
inline constexpr Endpoint meetings = Endpoint::get(u"Corporate/GetMeetings").signedIn();
inline constexpr Endpoint saveMeeting = Endpoint::post(u"Corporate/SaveMeeting").signedIn().repliesReceipt();
inline constexpr Endpoint resolutions = Endpoint::get(u"Corporate/GetResolutions").signedIn();
inline constexpr Endpoint saveResolution = Endpoint::post(u"Corporate/SaveResolution").signedIn().repliesReceipt();
inline constexpr Endpoint accounts = Endpoint::get(u"Corporate/GetAccounts").signedIn();
inline constexpr Endpoint saveAccount = Endpoint::post(u"Corporate/SaveAccount").signedIn().repliesReceipt();
inline constexpr Endpoint financeEntries = Endpoint::get(u"Corporate/GetFinanceEntries").signedIn();
inline constexpr Endpoint saveFinanceEntry = Endpoint::post(u"Corporate/SaveFinanceEntry").signedIn().repliesReceipt();
inline constexpr Endpoint payments = Endpoint::get(u"Corporate/GetPayments").signedIn();
inline constexpr Endpoint savePayment = Endpoint::post(u"Corporate/SavePayment").signedIn().repliesReceipt();
inline constexpr Endpoint projects = Endpoint::get(u"Corporate/GetProjects").signedIn();
inline constexpr Endpoint saveProject = Endpoint::post(u"Corporate/SaveProject").signedIn().repliesReceipt();
inline constexpr Endpoint engagements = Endpoint::get(u"Corporate/GetEngagements").signedIn();
inline constexpr Endpoint saveEngagement = Endpoint::post(u"Corporate/SaveEngagement").signedIn().repliesReceipt();
inline constexpr Endpoint budgets = Endpoint::get(u"Corporate/GetBudgets").signedIn();
inline constexpr Endpoint saveBudget = Endpoint::post(u"Corporate/SaveBudget").signedIn().repliesReceipt();

// A register record's state changes, governance and finance apart, its disclosure and its
// history.
inline constexpr Endpoint governanceTransition = Endpoint::post(u"Corporate/Transition").signedIn();
inline constexpr Endpoint financeTransition = Endpoint::post(u"Corporate/FinanceTransition").signedIn();
inline constexpr Endpoint governanceChange = Endpoint::post(u"Corporate/ChangeGovernance").signedIn();
inline constexpr Endpoint financeChange = Endpoint::post(u"Corporate/ChangeFinance").signedIn();
inline constexpr Endpoint disclosureChange = Endpoint::post(u"Corporate/ChangeDisclosure").signedIn();
inline constexpr Endpoint recordHistory = Endpoint::get(u"Corporate/History").signedIn();

// The single-use token a change carries.
inline constexpr Endpoint actionToken = Endpoint::post(u"Corporate/Challenge").signedIn();

// What the record picker and the election editor read beside the registers. The people's
// lookup goes as a write: a 401 is not repeated.
inline constexpr Endpoint peopleLookup = Endpoint::post(u"Corporate/PeopleLookup").signedIn();
inline constexpr Endpoint surveyLookup = Endpoint::get(u"Corporate/SurveyLookup").signedIn();
inline constexpr Endpoint projectOptions = Endpoint::get(u"Corporate/ProjectOptions").signedIn();
inline constexpr Endpoint electionSource = Endpoint::get(u"Corporate/ElectionSource").signedIn();

// The back office's commands.
inline constexpr Endpoint protectPeople = Endpoint::post(u"Corporate/ProtectPeople").signedIn();
inline constexpr Endpoint generateReport = Endpoint::post(u"Corporate/GenerateReport").signedIn();
inline constexpr Endpoint generatePayroll = Endpoint::post(u"Corporate/GeneratePayroll").signedIn();

// The company's rules.
inline constexpr Endpoint policy = Endpoint::get(u"Corporate/GetPolicy").signedIn();
inline constexpr Endpoint savePolicy = Endpoint::post(u"Corporate/SavePolicy").signedIn().repliesReceipt();

// The media metrics: a page of them, the latest observation, the production of a range.
inline constexpr Endpoint metrics = Endpoint::get(u"Corporate/GetMetrics").signedIn();
inline constexpr Endpoint latestObservation = Endpoint::get(u"Corporate/MetricObservation").signedIn();
inline constexpr Endpoint metricProduction = Endpoint::get(u"Corporate/MetricProduction").signedIn();
inline constexpr Endpoint saveMetric = Endpoint::post(u"Corporate/SaveMetric").signedIn().repliesReceipt();
inline constexpr Endpoint metricChange = Endpoint::post(u"Corporate/ChangeMetric").signedIn();

// The financial reports: the summary of a range and its spreadsheet, the fixed reports.
inline constexpr Endpoint financialReport = Endpoint::get(u"Corporate/FinancialReport").signedIn();
inline constexpr Endpoint financialExport = Endpoint::get(u"Corporate/FinancialExport").signedIn();
inline constexpr Endpoint reportSnapshots = Endpoint::get(u"Corporate/GetReportSnapshots").signedIn();
inline constexpr Endpoint reportSnapshot = Endpoint::get(u"Corporate/GetReportSnapshot").signedIn();
inline constexpr Endpoint reportChange = Endpoint::post(u"Corporate/ChangeReport").signedIn();

// The assets and their photos.
inline constexpr Endpoint assets = Endpoint::get(u"CorporateAssets/List").signedIn();
inline constexpr Endpoint saveAsset = Endpoint::post(u"CorporateAssets/Save").signedIn().repliesReceipt();
inline constexpr Endpoint assetDelete = Endpoint::post(u"CorporateAssets/Delete").signedIn();
inline constexpr Endpoint assetPhotoUpload = Endpoint::post(u"CorporateAssets/UploadPhoto").signedIn();
inline constexpr Endpoint assetPhotoDelete = Endpoint::post(u"CorporateAssets/DeletePhoto").signedIn();
inline constexpr Endpoint assetPhotoOrder = Endpoint::post(u"CorporateAssets/OrderPhotos").signedIn();

// The private documents of a record.
inline constexpr Endpoint documents = Endpoint::get(u"CorporateDocument/List").signedIn();
inline constexpr Endpoint documentChange = Endpoint::post(u"CorporateDocument/Change").signedIn();

// The people and their messages. The search is a read sent as POST.
inline constexpr Endpoint peopleSearch = Endpoint::post(u"Shareholder/Search").onlyReads().signedIn();
inline constexpr Endpoint savePerson = Endpoint::post(u"Shareholder/Save").signedIn();
inline constexpr Endpoint findUsers = Endpoint::get(u"Shareholder/FindUsers").signedIn();
inline constexpr Endpoint messages = Endpoint::get(u"Shareholder/GetMessages").signedIn();
inline constexpr Endpoint openMessage = Endpoint::post(u"Shareholder/OpenMessage").signedIn();
inline constexpr Endpoint deleteMessage = Endpoint::post(u"Shareholder/DeleteMessage").signedIn();

} // namespace korvath::corporate::endpoints
