create database if not exists tabulon_demo default charset utf8mb4;
create table if not exists tabulon_demo.sales (
  id int primary key,
  customer varchar(100),
  city varchar(60),
  ordered date,
  amount decimal(12,2),
  note varchar(200)
);
