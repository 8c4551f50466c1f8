-- A database of an earlier version: the base tables without the columns the
-- schema upgrade adds, and without the four tables it creates.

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
  Notes Text(200)
);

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
  CONSTRAINT Claims_DoctorID_FK FOREIGN KEY (DoctorID) REFERENCES doctors (DoctorID)
);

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
  Errors Text(22)
);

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
  Modifier Bit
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
  IsDefault Text(1)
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

CREATE TABLE ExplCodes (
  ExplCode Text(2) CONSTRAINT ExplCode_PK PRIMARY KEY,
  Section Text(60),
  Description Text(120)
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
  ParamValue Text(60)
);

CREATE TABLE alarms (
  FirstDate DateTime,
  AlarmDate DateTime,
  IncType Short,
  IncSize Short,
  HealthNum Text(10),
  Message Text(200)
);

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
