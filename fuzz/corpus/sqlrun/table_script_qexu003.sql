drop table dw.customer ; 

create table dw.customer 
    (  customer_id                              int    not null 
    ,  customer_name                            varchar(50)      
    ,  region_code                              char(2)    not null 
    ,  constraint          pk_customer      primary key
       ( customer_id 
       , region_code 
       )   
       on INDEX01 
    ) 
  on DATA01  
 ; 