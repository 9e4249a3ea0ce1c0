drop view dw.v_customer;  
 
create view dw.v_customer 
    (  customer_id 
    ,  name 
    ,  region 
    ) 
    as select
       customer_id 
    ,  customer_name 
    ,  region_code 
    from dw.customer 
    where level_col = 'detail' 
 
  ;