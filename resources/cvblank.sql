-- The blank database "cvblank.db": every base table, with the columns the
-- schema upgrade would add already at the end of their tables and in the
-- upgrade's order, the four tables the upgrade creates, and the rows a new
-- office needs before anything else works.
--
-- Written in the Jet dialect and run through the database layer by mkblank at
-- build time. One statement per ";" at the end of a line; lines starting with
-- "--" are notes. Column order is part of the file format: forms bind boxes to
-- columns by position, and Select * returns them in this order. In Jet DDL
-- "Integer" is the 32-bit Long; the 16-bit Integer columns are "Short".
--
-- Not here on purpose: Reports (the print setup creates it on its first save),
-- LarchmeadeClaim (the hospital billing import creates it), realreqstage (the
-- sibling requisition program's table; its presence switches the appointment
-- book to read-only).

-- Parents of the provider's two foreign keys come first.

CREATE TABLE speccodes (
  SpecCode Text(2) CONSTRAINT SpecCode_PK PRIMARY KEY,
  Description Text(80)
);

CREATE TABLE mohoffices (
  MOHOffice Text(1) CONSTRAINT MOHOffice_PK PRIMARY KEY,
  ClaimCard Text(1),
  City Text(30)
);

CREATE TABLE doctors (
  DoctorID Text(3) CONSTRAINT DoctorID_PK PRIMARY KEY,
  GroupNum Text(4),
  ProviderNum Text(6),
  SpecCode Text(2),
  MOHOffice Text(1),
  FName Text(30),
  LName Text(30),
  Title Text(50),
  Address Text(50),
  City Text(30),
  Province Text(2),
  PostalCode Text(10),
  Country Text(30),
  Phone Text(20),
  Fax Text(20),
  Email Text(50),
  FacilityNum Text(4),
  LocationCode Text(4),
  ExplCode Text(50),
  Modifier Text(3),
  SLI Text(30),
  CONSTRAINT Doctors_SpecCode_FK FOREIGN KEY (SpecCode) REFERENCES speccodes (SpecCode),
  CONSTRAINT Doctors_MOHOffice_FK FOREIGN KEY (MOHOffice) REFERENCES mohoffices (MOHOffice)
);

CREATE TABLE patients (
  PatientID Long CONSTRAINT PatientID_PK PRIMARY KEY,
  HealthNum Text(12),
  VersionCode Text(2),
  ExpYear DateTime,
  FName Text(50),
  LName Text(50),
  DOB DateTime,
  Sex Text(1),
  Address Text(50),
  City Text(30),
  Province Text(2),
  PostalCode Text(10),
  Country Text(30),
  HPhone Text(20),
  WPhone Text(20),
  RefDoc Text(6),
  FamDoc Text(6),
  FacilityNum Text(4),
  AdmitDate DateTime,
  Notes Text(200),
  BatchID Text(12),
  HNCheckDate DateTime,
  Response Text(10),
  Status Long,
  HL7PatID Text(50),
  Flag Bit
);

CREATE INDEX patients_HealthNum ON patients (HealthNum);
CREATE INDEX patients_Name ON patients (LName, FName);

CREATE TABLE claims (
  ClaimID Long CONSTRAINT Claims_PK PRIMARY KEY,
  BatchID Text(12),
  AcctNum Text(8),
  DoctorID Text(3),
  PayProg Text(11),
  ThirdPartyID Long,
  PatientID Long,
  HealthNum Text(12),
  VersionCode Text(2),
  DOB DateTime,
  FName Text(50),
  LName Text(50),
  Sex Text(1),
  Province Text(2),
  RefDoc Text(6),
  FacilityNum Text(4),
  AdmitDate DateTime,
  RefLab Text(4),
  ManualReview Bit,
  RegNum Text(30),
  DateCreated DateTime,
  SLI Text(4),
  SplitFlag Bit,
  ACFlag YesNo,
  InvoiceNum Text(250),
  MOHClaim Text(50),
  AllBatches Text(250),
  RA Text(250),
  CONSTRAINT Claims_DoctorID_FK FOREIGN KEY (DoctorID) REFERENCES doctors (DoctorID)
);

CREATE INDEX claims_PatientID ON claims (PatientID);
CREATE INDEX claims_BatchID ON claims (BatchID);
CREATE INDEX claims_AcctNum ON claims (AcctNum);
CREATE INDEX claims_DoctorID ON claims (DoctorID);
CREATE INDEX claims_DateCreated ON claims (DateCreated);

CREATE TABLE items (
  ClaimID Long,
  ItemID Long,
  ServiceCode Text(5),
  DiagCode Text(4),
  NumServ Short,
  FeeSubm Currency,
  ServiceDate DateTime,
  FeePaid Currency,
  Status Short,
  Errors Text(22),
  OrderID Text(50),
  OrderNum Text(50),
  Orderstatus Text(50),
  PlacerID Text(50),
  Description1 Text(50),
  Description2 Text(50),
  facility Text(50),
  ErrorList Memo,
  FeeBilled Currency
);

CREATE INDEX items_ClaimID ON items (ClaimID);
CREATE INDEX items_PlacerID ON items (PlacerID);
CREATE INDEX items_ServiceDate ON items (ServiceDate, ClaimID, FeeSubm, FeePaid);
CREATE INDEX items_Status ON items (Status, ClaimID);
CREATE INDEX items_Description1 ON items (Description1);

CREATE TABLE doctorsother (
  ProviderNum Text(6),
  SpecCode Text(2),
  Salutation Text(20),
  FName Text(60),
  LName Text(60),
  Address Text(100),
  Address2 Text(100),
  City Text(30),
  Province Text(2),
  PostalCode Text(10),
  Phone Text(20),
  Fax Text(20)
);

CREATE INDEX doctorsother_ProviderNum ON doctorsother (ProviderNum);

CREATE TABLE thirdparty (
  ThirdPartyID Long CONSTRAINT ThirdPartyID_PK PRIMARY KEY,
  Name Text(50),
  Contact Text(50),
  Address Text(255),
  City Text(30),
  Province Text(2),
  PostalCode Text(10),
  Country Text(30),
  Phone Text(20),
  Fax Text(20),
  Email Text(50)
);

CREATE TABLE servicecodes (
  ServiceCode Text(5) CONSTRAINT ServCode_PK PRIMARY KEY,
  Description Text(255),
  FeeGeneral Currency,
  FeeAssistant Currency,
  UnitsAssistant Short,
  FeeSpecialist Currency,
  FeeAna Currency,
  UnitsAna Short,
  FeeNonAna Currency,
  UnitsNonAna Short,
  ReqDiagCode Bit,
  ReqRefDoctor Bit,
  ReqFacilityNum Bit,
  ReqAdmitDate Bit,
  ReqManualReview Bit,
  DateStart DateTime,
  DateTerm DateTime,
  SpecCode Text(2),
  InterVal Text(8),
  MinimumAge Short,
  MaximumAge Short,
  Sex Text(1),
  Modifier Bit,
  Q200Flag Bit,
  Prereq Text(200),
  MinAge2 Long,
  MaxAge2 Long,
  MinAge3 Long,
  MaxAge3 Long,
  KeyWords Long
);

CREATE TABLE servicecodesdirect (
  ServiceCode Text(5) CONSTRAINT ServCodeDirect_PK PRIMARY KEY,
  Description Text(50),
  Fee Currency
);

CREATE TABLE diagcodes (
  DiagCode Text(4),
  Description Text(200)
);

CREATE TABLE quickservcodes (
  QuickCode Text(5),
  Code Text(29),
  DiagCode Text(4),
  FeePercent Short,
  IsDefault Text(1),
  Description Text(50),
  NumServ Long,
  Colour Text(20),
  length Long,
  NumServString Text(50)
);

CREATE TABLE quickdiagcodes (
  QuickCode Text(5),
  DiagCode Text(4)
);

CREATE TABLE quickfaccodes (
  QuickCode Text(3),
  FacilityNum Text(4),
  Description Text(30)
);

CREATE TABLE quickcitycodes (
  QuickCode Text(3),
  City Text(30),
  PhoneArea Text(3),
  IsDefault Text(1)
);

CREATE TABLE provincodes (
  ProvinCode Text(2) CONSTRAINT ProvinCode_PK PRIMARY KEY,
  ProvName Text(30),
  Format Short
);

-- The ministry's list is longer than 120 characters in a few explanations;
-- the column is wide enough to keep every one of them whole.
CREATE TABLE ExplCodes (
  ExplCode Text(2) CONSTRAINT ExplCode_PK PRIMARY KEY,
  Section Text(60),
  Description Text(255)
);

CREATE TABLE appointments (
  AppID Long CONSTRAINT AppID_PK PRIMARY KEY,
  DoctorID Text(3),
  PatientID Long,
  PatientName Text(50),
  PatientPhone Text(20),
  AppDate DateTime,
  AppTime Long,
  AppLength Long,
  SlotType Long,
  Notes Text(250),
  Status Long,
  ServiceCode Text(5),
  DiagCode Text(4),
  PlacerID Text(50)
);

CREATE INDEX appointments_DoctorDate ON appointments (DoctorID, AppDate);
CREATE INDEX appointments_PatientDate ON appointments (PatientID, AppDate);
CREATE INDEX appointments_PatientName ON appointments (PatientName);

CREATE TABLE apptemplates (
  AppTempID Long CONSTRAINT AppTempID_PK PRIMARY KEY,
  DoctorID Text(3),
  Day Long,
  TemplateTime Long,
  TimeSlot Long
);

CREATE TABLE apptimeslots (
  ID Long CONSTRAINT AppTimeSlotsID_PK PRIMARY KEY,
  Name Text(50),
  Color Long,
  QuickCode Text(5),
  Type Long,
  DefaultLength Long,
  DefaultServiceCode Text(5),
  DefaultDiagCode Text(4)
);

CREATE TABLE appcolumns (
  ID Long CONSTRAINT AppColumnsID_PK1 PRIMARY KEY,
  Name Text(50),
  Visible Bit,
  Print Bit,
  Width Long,
  Align Long,
  ColumnOrder Long
);

CREATE TABLE batches (
  BatchID Text(12) CONSTRAINT BatchID_PK PRIMARY KEY,
  MOHOffice Text(1),
  Operator Text(8),
  GroupNum Text(4),
  ProviderNum Text(6),
  SpecCode Text(2),
  H Long,
  R Long,
  T Long,
  Records Long,
  Total Currency,
  SubmitDate DateTime,
  FileName Text(12)
);

CREATE TABLE edtparams (
  ParamName Text(30),
  ParamValue Text(255)
);

CREATE TABLE alarms (
  FirstDate DateTime,
  AlarmDate DateTime,
  IncType Short,
  IncSize Short,
  HealthNum Text(10),
  Message Text(200)
);

CREATE INDEX alarms_AlarmDate ON alarms (AlarmDate);

CREATE TABLE menus (
  MenuID Long CONSTRAINT MenuID_PK PRIMARY KEY,
  SubMenuID Long,
  MenuPosition Long,
  Caption Text(50),
  Action Long,
  ActionParam Long,
  ShortCutMod Long,
  ShortCutKey Long
);

CREATE TABLE patientprofiles (
  PatientID Long,
  SectionID Long,
  CounterID Long,
  Message Text(100)
);

CREATE TABLE patientprofilesetup (
  SectionID Long CONSTRAINT SectionID_PK PRIMARY KEY,
  SectionName Text(30)
);

-- The tables of the schema upgrade, exactly as it creates them.

Create Table HNBatches (BatchID text(12),MOHUserID text(8),Provider text(6),Operator text(8),Records long,SubmitDate datetime,FileName Text(12));

Create Table OtherParams(ParamName text(50),ParamValue text(50));

Create Table Invoices (ID long,InvoiceNum text(50));

Create Table EnhFee (Services text(200),BillDate text(20),Percent1 text(8),Code1 text(5),Percent2 text(8),Code2 text(5),Percent3 text(8),Code3 text(5),Percent4 text(8),Code4 text(5),Percent5 text(8),Code5 text(5),Percent6 text(8),Code6 text(5),Percent7 text(8),Code7 text(5),Percent8 text(8),Code8 text(5));

-- The ministry files applied to the database, by a digest of their records,
-- so that the same file is never applied twice.
Create Table ministryfiles (FileName text(255),Kind text(10),Digest text(64),DateApplied datetime);

-- Rows. speccodes and ExplCodes come from the ministry's lists in
-- ministry-codes/, which mkblank loads after this script.

-- Provinces and territories with the fixed length of their health numbers;
-- Null means no length check. Quebec is "QU", the code the program itself
-- guesses from a health number.
INSERT INTO provincodes (ProvinCode, ProvName, Format) VALUES ('AB', 'Alberta', Null);
INSERT INTO provincodes (ProvinCode, ProvName, Format) VALUES ('BC', 'British Columbia', 10);
INSERT INTO provincodes (ProvinCode, ProvName, Format) VALUES ('MB', 'Manitoba', 6);
INSERT INTO provincodes (ProvinCode, ProvName, Format) VALUES ('NB', 'New Brunswick', 9);
INSERT INTO provincodes (ProvinCode, ProvName, Format) VALUES ('NL', 'Newfoundland and Labrador', 12);
INSERT INTO provincodes (ProvinCode, ProvName, Format) VALUES ('NS', 'Nova Scotia', 10);
INSERT INTO provincodes (ProvinCode, ProvName, Format) VALUES ('NT', 'Northwest Territories', 8);
INSERT INTO provincodes (ProvinCode, ProvName, Format) VALUES ('ON', 'Ontario', 10);
INSERT INTO provincodes (ProvinCode, ProvName, Format) VALUES ('PE', 'Prince Edward Island', 8);
INSERT INTO provincodes (ProvinCode, ProvName, Format) VALUES ('QU', 'Quebec', 12);
INSERT INTO provincodes (ProvinCode, ProvName, Format) VALUES ('SK', 'Saskatchewan', 9);
INSERT INTO provincodes (ProvinCode, ProvName, Format) VALUES ('YT', 'Yukon', 9);

-- Without an office no provider can be saved (foreign key). The full list of
-- district offices is the ministry's; "N" is the one the sample data uses.
INSERT INTO mohoffices (MOHOffice, ClaimCard, City) VALUES ('N', Null, Null);

-- The three reserved slot types; they can be neither deleted nor retyped.
INSERT INTO apptimeslots (ID, Name, Color, QuickCode, Type, DefaultLength) VALUES (0, 'Appointment', 12648447, 'A', 0, 15);
INSERT INTO apptimeslots (ID, Name, Color, QuickCode, Type, DefaultLength) VALUES (1, 'Empty Time Slot', 16777215, 'E', 1, 15);
INSERT INTO apptimeslots (ID, Name, Color, QuickCode, Type, DefaultLength) VALUES (2, 'Non-bookable Time Slot', 12632256, 'N', 2, 15);

-- The ten field positions of the day sheet and the appointment lists.
INSERT INTO appcolumns (ID, Name, Visible, Print, Width, Align, ColumnOrder) VALUES (0, 'Time', True, True, 1200, 1, 0);
INSERT INTO appcolumns (ID, Name, Visible, Print, Width, Align, ColumnOrder) VALUES (1, 'Length', True, True, 1200, 1, 1);
INSERT INTO appcolumns (ID, Name, Visible, Print, Width, Align, ColumnOrder) VALUES (2, '(unused)', True, True, 1200, 1, 2);
INSERT INTO appcolumns (ID, Name, Visible, Print, Width, Align, ColumnOrder) VALUES (3, 'Patient', True, True, 1200, 1, 3);
INSERT INTO appcolumns (ID, Name, Visible, Print, Width, Align, ColumnOrder) VALUES (4, 'Phone', True, True, 1200, 1, 4);
INSERT INTO appcolumns (ID, Name, Visible, Print, Width, Align, ColumnOrder) VALUES (5, 'Type', True, True, 1200, 1, 5);
INSERT INTO appcolumns (ID, Name, Visible, Print, Width, Align, ColumnOrder) VALUES (6, 'Status', True, True, 1200, 1, 6);
INSERT INTO appcolumns (ID, Name, Visible, Print, Width, Align, ColumnOrder) VALUES (7, 'Notes', True, True, 1200, 1, 7);
INSERT INTO appcolumns (ID, Name, Visible, Print, Width, Align, ColumnOrder) VALUES (8, 'Service', True, True, 1200, 1, 8);
INSERT INTO appcolumns (ID, Name, Visible, Print, Width, Align, ColumnOrder) VALUES (9, 'Diag.', True, True, 1200, 1, 9);
