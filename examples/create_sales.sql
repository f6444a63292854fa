create table if not exists sales (
  id int primary key,
  customer varchar(100),
  city varchar(60),
  ordered date,
  amount decimal(12,2),
  note varchar(200)
) default charset utf8mb4;
